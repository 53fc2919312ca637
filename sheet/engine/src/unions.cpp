// Merged areas: an area's rectangle, its normalisation and the unification
// of its lines and attributes, cutting to a limit, and the sector's
// operations over its areas (merging, finding, expanding, walking anchor
// positions, following inserted and deleted lines).
#include <algorithm>

#include "zqengine/sector.h"
#include "zqengine/sheet.h"

namespace zq {

namespace {

// Rectangles are half-open, so areas that only touch do not overlap: {0,0,2,2} and {2,0,4,2} fail
// because 2 < 2 is false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Merge and AddUnion both refuse an area of exactly one cell.
bool SingleCell(const Rect& r) { return r.right - r.left == 1 && r.bottom - r.top == 1; }

}  // namespace

// ---- TZQUnion ----

TZQUnion::TZQUnion(TZQSection* owner, TZQCell* anchor, Point p)
    : section(owner), rect{p.x, p.y, p.x, p.y}, cell(anchor) {
  if (cell != nullptr) cell->SetState(TZQPersistent::kAnchor, true);
}

TZQUnion::~TZQUnion() {
  if (cell == nullptr) return;
  cell->SetState(TZQPersistent::kAnchor, false);
  // The destructor clears the anchor flag set in the constructor and then tells the sheet's
  // observers the anchor cell is leaving the area.
  if (TZQSheet* sheet = section->Sheet()) sheet->CellRemoved(*cell);
}

void TZQUnion::SetRect(const Rect& value) {
  if (value == rect) return;
  // Only the old rectangle is repainted here; Normalize repaints the new one when it finishes.
  if (!rect.IsEmpty()) section->Repaint(rect);
  rect = value;
  Normalize();
}

void TZQUnion::Normalize() {
  // Other areas it overlaps go first (they may be taken out from under us
  // only by index, so collect them).
  std::vector<TZQUnion*> others;
  // Collected first because RemoveUnion erases from the same unions_ this loop walks.
  for (const auto& u : section->Unions()) {
    if (u.get() != this && Overlap(u->rect, rect)) others.push_back(u.get());
  }
  for (TZQUnion* u : others) section->RemoveUnion(u);
  UnifyArea();
  // Only the anchor may hold a cell inside the area.
  std::vector<TZQCell*> doomed;
  // Rows above the area return 0 and are passed over; the first row at or past the bottom returns
  // 1, which the walk relies on to end the scan.
  section->ForEach([&](int32_t y, SListSlot slot) {
    if (y < rect.top) return 0;
    if (y >= rect.bottom) return 1;
    reinterpret_cast<TZQRow*>(slot)->ForEach([&](int32_t x, SListSlot item) {
      if (x < rect.left) return 0;
      if (x >= rect.right) return 1;
      auto* c = reinterpret_cast<TZQCell*>(item);
      if (x != rect.left || y != rect.top) doomed.push_back(c);
      return 0;
    });
    return 0;
  });
  // Freed only after the walk, so the row lists being walked are not changed under ForEach.
  for (TZQCell* c : doomed) section->FreeCell(c);
  section->Repaint(rect);
}

// Tables 0 and 1 keep only the two outer edges of the area, and only when uniform; tables 2 to 7
// are set over the whole area from the top-left entry.
void TZQUnion::UnifyArea() {
  const int32_t l = rect.left;
  const int32_t t = rect.top;
  const int32_t r = rect.right;
  const int32_t b = rect.bottom;
  bool edge_cleared = false;
  // Lines: the outer edges stay only when uniform; inner lines go.
  auto edge = [&](int table, int32_t outer, int32_t from, int32_t to) {
    const SListSlot first = section->RawAttr(table, from, outer);
    bool uniform = true;
    for (int32_t i = from + 1; i < to && uniform; ++i) {
      uniform = section->RawAttr(table, i, outer) == first;
    }
    if (uniform) return;
    // Example: with t=0 and b=3, edge(0, l, 0, 3) compares three entries; if any differs from the
    // first, all three become 0 and edge_cleared is set.
    for (int32_t i = from; i < to; ++i) section->PutRawAttr(table, i, outer, 0);
    edge_cleared = true;
  };
  auto clear = [&](int table, int32_t outer_from, int32_t outer_to, int32_t from, int32_t to) {
    for (int32_t o = outer_from; o < outer_to; ++o) {
      // An outer index with no list has nothing stored to clear.
      if (section->Attr(table).List(o) == nullptr) continue;
      for (int32_t i = from; i < to; ++i) section->PutRawAttr(table, i, o, 0);
    }
  };
  edge(0, l, t, b);
  edge(0, r, t, b);
  clear(0, l + 1, r, t, b);
  edge(1, t, l, r);
  edge(1, b, l, r);
  clear(1, t + 1, b, l, r);
  // Entries of the top-left everywhere, as stored.
  auto fill = [&](int table, SListSlot raw) {
    for (int32_t y = t; y < b; ++y) {
      for (int32_t x = l; x < r; ++x) section->PutRawAttr(table, x, y, raw);
    }
  };
  fill(4, section->RawAttr(4, l, t));
  // Tables 2 and 3 take the top-left entry only when every position already holds it, otherwise
  // the whole area is set to 0; tables 4 to 7 take the top-left entry unconditionally.
  for (int table : {2, 3}) {
    const SListSlot first = section->RawAttr(table, l, t);
    bool uniform = true;
    for (int32_t y = t; y < b && uniform; ++y) {
      for (int32_t x = l; x < r && uniform; ++x) uniform = section->RawAttr(table, x, y) == first;
    }
    fill(table, uniform ? first : 0);
  }
  for (int table : {5, 6, 7}) fill(table, section->RawAttr(table, l, t));
  // Widened by one cell each way because cleared edges border the neighbouring cells.
  if (edge_cleared) section->Repaint(rect.Inflated(1, 1));
}

// True means the area starts at or past n and lies wholly beyond the limit, so the caller drops
// it; otherwise the end is clipped, e.g. left 3, right 8, n 5 gives right 5.
bool TZQUnion::CutToLimit(int axis, int32_t n) {
  const int32_t start = axis == 0 ? rect.left : rect.top;
  if (start >= n) return true;
  Rect cut = rect;
  int32_t& end = axis == 0 ? cut.right : cut.bottom;
  end = std::min(end, n);
  SetRect(cut);
  return false;
}

// ---- The sector's areas ----

bool TZQSection::IsUnion(const Rect& rect) const {
  // Only an area with exactly this rectangle counts.
  return std::any_of(unions_.begin(), unions_.end(),
                     [&](const auto& u) { return u->rect == rect; });
}

void TZQSection::Merge(const Rect& rect) {
  Rect r = rect;
  if (!ClipToSector(r) || SingleCell(r)) return;
  // Every overlapping area is removed first, so the new area overlaps none.
  RemoveUnions(r);
  AddUnion(r);
  if (sheet_ != nullptr) sheet_->SelectionsChanged(0);
}

void TZQSection::RemoveUnions(const Rect& rect) {
  while (TZQUnion* u = FirstUnionIn(rect)) RemoveUnion(u);
}

TZQUnion* TZQSection::AddUnion(const Rect& rect, TZQCell* cell) {
  Rect r = rect;
  if (!ClipToSector(r) || SingleCell(r)) return nullptr;
  if (cell == nullptr) {
    // Without a given anchor, the cell already at the top-left becomes it; it stays null when
    // there is none.
    const TZQRow* row = Row(r.top);
    cell = row != nullptr ? row->Cell(r.left) : nullptr;
  }
  // The area starts as an empty rectangle at its anchor, so SetRect has no old rectangle to
  // repaint and then runs Normalize over the real one.
  unions_.push_back(std::make_unique<TZQUnion>(this, cell, Point{r.left, r.top}));
  TZQUnion* area = unions_.back().get();
  area->SetRect(r);
  return area;
}

void TZQSection::RemoveUnion(TZQUnion* area) {
  auto it = std::find_if(unions_.begin(), unions_.end(),
                         [area](const auto& u) { return u.get() == area; });
  if (it == unions_.end()) return;
  // Moved out before erasing, so the area lives until the function returns; Repaint still reads
  // its rectangle, and its destructor then clears the anchor flag.
  std::unique_ptr<TZQUnion> gone = std::move(*it);
  unions_.erase(it);
  Repaint(gone->rect);
}

TZQUnion* TZQSection::UnionOf(const TZQCell* cell) const {
  // Searching from the back means the most recently added area wins.
  for (auto it = unions_.rbegin(); it != unions_.rend(); ++it) {
    if ((*it)->cell == cell) return it->get();
  }
  return nullptr;
}

TZQUnion* TZQSection::UnionAt(Point p, bool include_anchor) const {
  for (auto it = unions_.rbegin(); it != unions_.rend(); ++it) {
    const Rect& r = (*it)->rect;
    if (!r.Contains(p)) continue;
    // With include_anchor false, only covered non-anchor positions match, so an anchor maps to no
    // area.
    if (!include_anchor && r.left == p.x && r.top == p.y) continue;
    return it->get();
  }
  return nullptr;
}

Point TZQSection::AnchorOf(Point p) const {
  if (unions_.empty()) return p;
  const TZQUnion* u = UnionAt(p, false);
  return u != nullptr ? Point{u->rect.left, u->rect.top} : p;
}

TZQUnion* TZQSection::FirstUnionIn(const Rect& rect, const TZQUnion* except) const {
  for (const auto& u : unions_) {
    if (u.get() != except && Overlap(u->rect, rect)) return u.get();
  }
  return nullptr;
}

// Repeats until a full pass changes nothing, because each growth can reach further areas:
// {0,0,1,1} touching {0,0,3,1} grows to it, which may then overlap {2,0,3,4}.
Rect TZQSection::ExpandToUnions(const Rect& rect) const {
  Rect area = rect;
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto& u : unions_) {
      if (!Overlap(area, u->rect)) continue;
      const Rect wider = zqbase::UnionRect(area, u->rect);
      if (!(wider == area)) {
        area = wider;
        grown = true;
      }
    }
  }
  return area;
}

void TZQSection::NormalizeUnionsIn(const Rect& rect) {
  std::vector<TZQUnion*> areas;
  for (const auto& u : unions_) {
    if (Overlap(u->rect, rect)) areas.push_back(u.get());
  }
  for (TZQUnion* u : areas) {
    // An earlier normalisation may have removed it.
    const bool alive = std::any_of(unions_.begin(), unions_.end(),
                                   [u](const auto& each) { return each.get() == u; });
    if (alive) u->Normalize();
  }
}

int32_t TZQSection::ForEachPosition(const Rect& rect,
                                    const std::function<void(Point, bool&)>& callback) {
  int32_t calls = 0;
  bool stop = false;
  for (int32_t y = rect.top; y < rect.bottom && !stop; ++y) {
    for (int32_t x = rect.left; x < rect.right && !stop; ++x) {
      // Positions hidden inside a merged area are skipped, but anchors are visited; setting stop
      // ends both loops after the current call, and the count returned is the number of calls.
      if (UnionAt({x, y}, false) != nullptr) continue;
      ++calls;
      callback({x, y}, stop);
    }
  }
  return calls;
}

int32_t TZQSection::ForEachCellIn(const Rect& rect, bool create,
                                  const std::function<void(TZQCell&, bool&)>& callback) {
  int32_t calls = 0;
  bool stop = false;
  for (int32_t y = rect.top; y < rect.bottom && !stop; ++y) {
    for (int32_t x = rect.left; x < rect.right && !stop; ++x) {
      if (UnionAt({x, y}, false) != nullptr) continue;
      // Without create, empty positions are skipped and not counted.
      TZQCell* cell = create ? GetOrCreateCell({x, y}) : GetCell({x, y});
      if (cell == nullptr) continue;
      ++calls;
      callback(*cell, stop);
    }
  }
  return calls;
}

void TZQSection::AdjustUnions(int axis, int32_t index, int32_t count) {
  std::vector<TZQUnion*> gone;
  for (const auto& u : unions_) {
    int32_t& a = axis == 0 ? u->rect.left : u->rect.top;
    int32_t& b = axis == 0 ? u->rect.right : u->rect.bottom;
    // Insertion shifts edges at or after index: with left 2 and right 5, inserting 3 at index 2
    // gives 5 and 8, while at index 4 it gives 2 and 8.
    if (count > 0) {
      if (index <= a) a += count;
      if (index < b) b += count;
    } else {
      // Deletion pulls edges back but never before index: with left 2 and right 5, deleting 2 at
      // index 3 gives 2 and 3.
      if (a >= index) a = std::max(index, a + count);
      if (b >= index) b = std::max(index, b + count);
    }
    // Areas left empty or a single cell are collected and removed after the loop, which walks
    // unions_.
    if (u->rect.IsEmpty() || SingleCell(u->rect)) gone.push_back(u.get());
  }
  for (TZQUnion* u : gone) RemoveUnion(u);
}

void TZQSection::CutUnions(int axis, int32_t n) {
  std::vector<TZQUnion*> areas;
  for (const auto& u : unions_) areas.push_back(u.get());
  for (TZQUnion* u : areas) {
    // Removed both when wholly past the limit and when clipping leaves a single cell.
    if (u->CutToLimit(axis, n) || SingleCell(u->rect)) RemoveUnion(u);
  }
}

}  // namespace zq
