// Merged areas: an area's rectangle, its normalisation and the unification
// of its lines and attributes, cutting to a limit, and the sector's
// operations over its areas (merging, finding, expanding, walking anchor
// positions, following inserted and deleted lines).
#include <algorithm>

#include "zqengine/sector.h"
#include "zqengine/sheet.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {

namespace {

// Keeps the sector's merged areas: rectangles whose top-left anchor cell stands for the whole
// block. A merge removes the overlapping areas, clips the new rectangle and hands it to a
// TZQUnion, which indexes it in row bands. It then normalises the area: other overlapping areas
// are removed, line and attribute tables are unified, and every cell but the anchor is freed. The
// sector finds areas through the band index (AreasNear, UnionAt), walks positions while skipping
// covered ones, and moves or cuts areas when lines are inserted, deleted or limited. Any code that
// changes a rect must keep bands_ in step, either through SetRect or by calling RebuildAreaIndex.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// True only for a 1x1 rectangle. Such an area merges nothing, so it is never kept.
bool SingleCell(const Rect& r) { return r.right - r.left == 1 && r.bottom - r.top == 1; }

}  // namespace

// ---- TZQUnion ----

TZQUnion::TZQUnion(TZQSection* owner, TZQCell* anchor, Point p)
    : section(owner), rect{p.x, p.y, p.x, p.y}, cell(anchor) {
  // The rect starts empty at the anchor point, so the first SetRect neither repaints nor unindexes
  // anything.
  if (cell != nullptr) cell->SetState(TZQPersistent::kAnchor, true);
}

TZQUnion::~TZQUnion() {
  if (cell == nullptr) return;
  cell->SetState(TZQPersistent::kAnchor, false);
  // The anchor flag is cleared and the sheet is told the anchor cell left the area.
  if (TZQSheet* sheet = section->Sheet()) sheet->CellRemoved(*cell);
}

void TZQUnion::SetRect(const Rect& value) {
  if (value == rect) return;
  // The old rect is repainted and unindexed while it still holds the old values, so bands_ keeps
  // no stale entries. Indexing the new rect comes before Normalize because Normalize searches
  // bands_.
  if (!rect.IsEmpty()) section->Repaint(rect);
  section->IndexArea(this, false);
  rect = value;
  section->IndexArea(this, true);
  Normalize();
}

void TZQUnion::Normalize() {
  // Other areas it overlaps go first (they may be taken out from under us
  // only by index, so collect them).
  std::vector<TZQUnion*> others;
  // AreasNear may return areas that do not overlap, so each candidate is tested with Overlap
  // before removal.
  for (TZQUnion* u : section->AreasNear(rect)) {
    if (u != this && Overlap(u->rect, rect)) others.push_back(u);
  }
  for (TZQUnion* u : others) section->RemoveUnion(u);
  UnifyArea();
  // Only the anchor may hold a cell inside the area. Rows and cells are
  // looked up where the area is small, walked where it is wide.
  std::vector<TZQCell*> doomed;
  auto collect = [&](int32_t y, const TZQRow& row) {
    auto take = [&](int32_t x, TZQCell* c) {
      // Every cell except the one at (left, top) is collected. Freeing waits until the walk ends
      // so that it does not disturb the lists being walked.
      if (c != nullptr && (x != rect.left || y != rect.top)) doomed.push_back(c);
    };
    if (int64_t{rect.right} - rect.left <= kSListSectionSize) {
      for (int32_t x = rect.left; x < rect.right; ++x) take(x, row.Cell(x));
      return;
    }
    // In ForEach callbacks, returning 1 ends the walk once the index passes the area, and
    // returning 0 continues.
    row.ForEach([&](int32_t x, SListSlot item) {
      if (x >= rect.right) return 1;
      if (x >= rect.left) take(x, reinterpret_cast<TZQCell*>(item));
      return 0;
    });
  };
  if (int64_t{rect.bottom} - rect.top <= kSListSectionSize) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      if (const TZQRow* row = section->Row(y)) collect(y, *row);
    }
  } else {
    section->ForEach([&](int32_t y, SListSlot slot) {
      if (y >= rect.bottom) return 1;
      if (y >= rect.top) collect(y, *reinterpret_cast<TZQRow*>(slot));
      return 0;
    });
  }
  // The cells are freed only after all rows have been walked.
  for (TZQCell* c : doomed) section->FreeCell(c);
  section->Repaint(rect);
}

void TZQUnion::UnifyArea() {
  const int32_t l = rect.left;
  const int32_t t = rect.top;
  const int32_t r = rect.right;
  const int32_t b = rect.bottom;
  // Stored entries are visited sparsely (row lists that exist, slots that
  // hold something), so an area as large as the sector costs what is stored
  // in it, not its size: a file may merge a whole sheet.
  auto for_stored = [&](int table, int32_t outer_from, int32_t outer_to, int32_t from, int32_t to,
                        const std::function<void(TSList&, int32_t outer, int32_t inner)>& visit) {
    // Small spans are looked up directly, wide ones walked.
    constexpr int64_t kSmall = kSListSectionSize;
    TListSList& lists_of_table = section->Attr(table);
    std::vector<std::pair<TSList*, int32_t>> lists;
    if (int64_t{outer_to} - outer_from <= kSmall) {
      for (int32_t o = outer_from; o < outer_to; ++o) {
        if (TSList* list = lists_of_table.List(o)) lists.emplace_back(list, o);
      }
    } else {
      lists_of_table.ForEach([&](int32_t o, SListSlot slot) {
        if (o >= outer_to) return 1;
        if (o >= outer_from) lists.emplace_back(reinterpret_cast<TSList*>(slot), o);
        return 0;
      });
    }
    for (auto [list, o] : lists) {
      std::vector<int32_t> stored;
      if (int64_t{to} - from <= kSmall) {
        for (int32_t i = from; i < to; ++i) {
          if (list->Get(i) != 0) stored.push_back(i);
        }
      } else {
        list->ForEach([&](int32_t i, SListSlot) {
          if (i >= to) return 1;
          if (i >= from) stored.push_back(i);
          return 0;
        });
      }
      for (int32_t i : stored) visit(*list, o, i);
    }
  };
  auto clear = [&](int table, int32_t outer_from, int32_t outer_to, int32_t from, int32_t to) {
    for_stored(table, outer_from, outer_to, from, to,
               [](TSList& list, int32_t, int32_t i) { list.Put(i, 0); });
  };
  // Whether every entry of the block is `raw`.
  auto uniform = [&](int table, int32_t outer_from, int32_t outer_to, int32_t from, int32_t to,
                     SListSlot raw) {
    // Example: a 2x3 block has 6 positions. With raw 5, all 6 must hold 5; if only 4 stored
    // entries are 5, two positions are zero and the block is not uniform.
    int64_t matching = 0;
    bool differs = false;
    for_stored(table, outer_from, outer_to, from, to, [&](TSList& list, int32_t, int32_t i) {
      if (list.Get(i) == raw) {
        ++matching;
      } else {
        differs = true;
      }
    });
    if (differs) return false;
    // Zero everywhere: nothing stored differs. Otherwise every position must
    // hold it.
    return raw == 0 || matching == (int64_t{outer_to} - outer_from) * (int64_t{to} - from);
  };
  bool edge_cleared = false;
  // Lines: inner lines go. An outer edge line is also the border of the
  // cell beyond it, which merging must not change: an uneven edge is
  // cleared only where no cell of the sector lies beyond it.
  const Rect bounds = section->SectorBounds();
  auto edge = [&](int table, int32_t outer, int32_t from, int32_t to, bool cells_beyond) {
    if (cells_beyond) return;
    // An edge holding a single value along its length is kept. An uneven edge is cleared only when
    // no cell lies beyond it.
    if (uniform(table, outer, outer + 1, from, to, section->RawAttr(table, from, outer))) return;
    clear(table, outer, outer + 1, from, to);
    edge_cleared = true;
  };
  // Table 0 holds lines indexed by column and table 1 lines indexed by row.
  edge(0, l, t, b, l > 0);
  edge(0, r, t, b, r < bounds.right);
  clear(0, l + 1, r, t, b);
  edge(1, t, l, r, t > 0);
  edge(1, b, l, r, b < bounds.bottom);
  clear(1, t + 1, b, l, r);
  // Entries of the top-left everywhere, as stored.
  auto fill = [&](int table, SListSlot raw) {
    // A zero top-left is written by clearing stored entries. A non-zero one is written to every
    // position of the area.
    if (raw == 0) {
      clear(table, t, b, l, r);
      return;
    }
    for (int32_t y = t; y < b; ++y) {
      for (int32_t x = l; x < r; ++x) section->PutRawAttr(table, x, y, raw);
    }
  };
  // Table 4 is copied from the top-left as is. Tables 2 and 3 keep the top-left value only if the
  // whole area already holds it, and are cleared otherwise. Tables 5 to 7 take the top-left value.
  fill(4, section->RawAttr(4, l, t));
  for (int table : {2, 3}) {
    const SListSlot first = section->RawAttr(table, l, t);
    fill(table, uniform(table, t, b, l, r, first) ? first : 0);
  }
  for (int table : {5, 6, 7}) fill(table, section->RawAttr(table, l, t));
  // A cleared edge line is also drawn by the neighbouring cells, so the repaint grows by one cell
  // on each side.
  if (edge_cleared) section->Repaint(rect.Inflated(1, 1));
}

// Returns true when the area starts at or beyond n and must go. Otherwise its end is trimmed to n:
// for left 8, right 12 and n 10, right becomes 10.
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

void TZQSection::IndexArea(TZQUnion* area, bool add) {
  const Rect& r = area->rect;
  if (r.IsEmpty()) return;
  // An area is listed in every band its rows top to bottom-1 fall in, with one entry per band.
  for (int32_t band = r.top >> kBandShift; band <= (r.bottom - 1) >> kBandShift; ++band) {
    if (add) {
      bands_[band].push_back(area);
      continue;
    }
    auto it = bands_.find(band);
    if (it == bands_.end()) continue;
    std::erase(it->second, area);
    // Empty bands are erased, so bands_.size() counts only the bands in use, which AreasNear
    // relies on.
    if (it->second.empty()) bands_.erase(it);
  }
}

// Rebuilds the index from every area's current rect, for use after rects were changed directly.
void TZQSection::RebuildAreaIndex() {
  bands_.clear();
  for (const auto& u : unions_) IndexArea(u.get(), true);
}

std::vector<TZQUnion*> TZQSection::AreasNear(const Rect& rect) const {
  std::vector<TZQUnion*> near;
  if (rect.IsEmpty() || unions_.empty()) return near;
  const int64_t first = rect.top >> kBandShift;
  const int64_t last = (rect.bottom - 1) >> kBandShift;
  // A rect spanning more bands than are in use is answered with all areas instead of band lookups.
  if (last - first + 1 > static_cast<int64_t>(bands_.size())) {
    // Taller than the bands in use: every area is a candidate.
    for (const auto& u : unions_) near.push_back(u.get());
    return near;
  }
  for (int64_t band = first; band <= last; ++band) {
    auto it = bands_.find(static_cast<int32_t>(band));
    if (it != bands_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
  }
  // An area can sit in several of the scanned bands, so a multi-band result is sorted and
  // deduplicated. A single band lists each area once.
  if (last > first) {
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
  }
  return near;
}

// Only an exact match counts, not an area that merely overlaps or contains rect.
bool TZQSection::IsUnion(const Rect& rect) const {
  for (TZQUnion* u : AreasNear(rect)) {
    if (u->rect == rect) return true;
  }
  return false;
}

void TZQSection::Merge(const Rect& rect) {
  Rect r = rect;
  // A rect clipped away entirely, or one reduced to a single cell, merges nothing.
  if (!ClipToSector(r) || SingleCell(r)) return;
  RemoveUnions(r);
  AddUnion(r);
  if (sheet_ != nullptr) sheet_->SelectionsChanged(0);
}

void TZQSection::RemoveUnions(const Rect& rect) {
  std::vector<TZQUnion*> overlapping;
  for (TZQUnion* u : AreasNear(rect)) {
    if (Overlap(u->rect, rect)) overlapping.push_back(u);
  }
  if (overlapping.empty()) return;
  MarkModified();
  if (overlapping.size() == 1) {
    RemoveUnion(overlapping[0]);
    return;
  }
  // In one pass: removing them one by one would search the list each time.
  std::sort(overlapping.begin(), overlapping.end());
  std::vector<std::unique_ptr<TZQUnion>> gone;
  std::vector<std::unique_ptr<TZQUnion>> kept;
  for (auto& u : unions_) {
    const bool drop = std::binary_search(overlapping.begin(), overlapping.end(), u.get());
    (drop ? gone : kept).push_back(std::move(u));
  }
  unions_ = std::move(kept);
  // The removed areas stay alive in gone until the function returns, so their rects can still be
  // unindexed and repainted.
  for (const auto& u : gone) {
    IndexArea(u.get(), false);
    Repaint(u->rect);
  }
}

TZQUnion* TZQSection::AddUnion(const Rect& rect, TZQCell* cell) {
  Rect r = rect;
  if (!ClipToSector(r) || SingleCell(r)) return nullptr;
  // Without a given anchor, the cell already at the top-left becomes the anchor, and it may be
  // null.
  if (cell == nullptr) {
    const TZQRow* row = Row(r.top);
    cell = row != nullptr ? row->Cell(r.left) : nullptr;
  }
  unions_.push_back(std::make_unique<TZQUnion>(this, cell, Point{r.left, r.top}));
  TZQUnion* area = unions_.back().get();
  // SetRect indexes the area and normalises it, which also removes any other area it overlaps.
  area->SetRect(r);
  MarkModified();
  return area;
}

void TZQSection::RemoveUnion(TZQUnion* area) {
  auto it = std::find_if(unions_.begin(), unions_.end(),
                         [area](const auto& u) { return u.get() == area; });
  if (it == unions_.end()) return;
  // The area is moved out before erase so it lives through the repaint. It is destroyed at scope
  // end, which clears its anchor flag.
  std::unique_ptr<TZQUnion> gone = std::move(*it);
  unions_.erase(it);
  IndexArea(area, false);
  MarkModified();
  Repaint(gone->rect);
}

TZQUnion* TZQSection::UnionOf(const TZQCell* cell) const {
  if (cell == nullptr || unions_.empty()) return nullptr;
  // An anchor sits at its area's top-left: look there first.
  if (const TZQRow* row = cell->Row(); row != nullptr && row->Index() >= 0) {
    // The anchor check matters because the area at that position may belong to another cell.
    if (TZQUnion* u = UnionAt({cell->Col(), row->Index()}); u != nullptr && u->cell == cell) {
      return u;
    }
  }
  // The fallback scans from the newest area.
  for (auto it = unions_.rbegin(); it != unions_.rend(); ++it) {
    if ((*it)->cell == cell) return it->get();
  }
  return nullptr;
}

TZQUnion* TZQSection::UnionAt(Point p, bool include_anchor) const {
  if (unions_.empty()) return nullptr;
  auto it = bands_.find(p.y >> kBandShift);
  if (it == bands_.end()) return nullptr;
  // Areas are tried newest first within the band. With include_anchor false, the anchor's own
  // position does not count as covered.
  for (auto u = it->second.rbegin(); u != it->second.rend(); ++u) {
    const Rect& r = (*u)->rect;
    if (!r.Contains(p)) continue;
    if (!include_anchor && r.left == p.x && r.top == p.y) continue;
    return *u;
  }
  return nullptr;
}

// A covered position maps to its anchor, while anchors and free positions map to themselves. With
// an area from (2,3) to (5,6), (4,4) gives (2,3).
Point TZQSection::AnchorOf(Point p) const {
  if (unions_.empty()) return p;
  const TZQUnion* u = UnionAt(p, false);
  return u != nullptr ? Point{u->rect.left, u->rect.top} : p;
}

TZQUnion* TZQSection::FirstUnionIn(const Rect& rect, const TZQUnion* except) const {
  TZQUnion* first = nullptr;
  size_t first_at = unions_.size();
  for (TZQUnion* u : AreasNear(rect)) {
    if (u == except || !Overlap(u->rect, rect)) continue;
    // The first in list order.
    for (size_t i = 0; i < first_at; ++i) {
      if (unions_[i].get() == u) {
        first = u;
        first_at = i;
        break;
      }
    }
  }
  return first;
}

Rect TZQSection::ExpandToUnions(const Rect& rect) const {
  Rect area = rect;
  // Growing can bring in areas the old rect did not touch, so the loop repeats until a pass adds
  // nothing.
  for (bool grown = true; grown;) {
    grown = false;
    for (TZQUnion* u : AreasNear(area)) {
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
  for (TZQUnion* u : AreasNear(rect)) {
    if (Overlap(u->rect, rect)) areas.push_back(u);
  }
  for (TZQUnion* u : areas) {
    // An earlier normalisation may have removed it.
    const bool alive = std::any_of(unions_.begin(), unions_.end(),
                                   [u](const auto& each) { return each.get() == u; });
    // Normalising one area can remove another that was collected, so each one is checked before
    // use.
    if (alive) u->Normalize();
  }
}

int32_t TZQSection::ForEachPosition(const Rect& rect,
                                    const std::function<void(Point, bool&)>& callback) {
  int32_t calls = 0;
  bool stop = false;
  for (int32_t y = rect.top; y < rect.bottom && !stop; ++y) {
    for (int32_t x = rect.left; x < rect.right && !stop; ++x) {
      // Covered positions are skipped but anchor positions are visited, so each area is reached
      // once through its anchor. Setting stop ends both loops.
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
      // Without create, positions with no cell are skipped and not counted.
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
    if (count > 0) {
      // On insert, an edge at or after index moves. Rows 2 to 5 with 3 rows inserted at 4 become 2
      // to 8. An insert at 5, right after the area, does not grow it.
      if (index <= a) a += count;
      if (index < b) b += count;
    } else {
      // On delete, edges at or after index move back but never before index. Rows 2 to 5 with 2
      // rows deleted at 3 become 2 to 3, a single row that is then removed.
      if (a >= index) a = std::max(index, a + count);
      if (b >= index) b = std::max(index, b + count);
    }
    if (u->rect.IsEmpty() || SingleCell(u->rect)) gone.push_back(u.get());
  }
  // The rects changed without IndexArea, so the index is rebuilt before RemoveUnion unindexes by
  // the new rects.
  RebuildAreaIndex();
  for (TZQUnion* u : gone) RemoveUnion(u);
}

void TZQSection::CutUnions(int axis, int32_t n) {
  std::vector<TZQUnion*> areas;
  // A copy is walked because RemoveUnion changes unions_.
  for (const auto& u : unions_) areas.push_back(u.get());
  for (TZQUnion* u : areas) {
    // An area starting at or beyond n, or trimmed to one cell, is removed.
    if (u->CutToLimit(axis, n) || SingleCell(u->rect)) RemoveUnion(u);
  }
}

}  // namespace zqengine
