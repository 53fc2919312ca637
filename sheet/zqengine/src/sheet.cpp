// The sheet: construction and users, update batches, counts and line sizes
// with hidden lines, measuring, cell access and walks, inserting and
// deleting lines, formula evaluation and recalculation, the styler and the
// print settings.
#include "zqengine/sheet.h"

#include <algorithm>

#include "zqbase/ports.h"
#include "zqengine/calculator.h"
#include "zqengine/errors.h"
#include "zqengine/helpers.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Size;
using zqbase::Variant;

namespace zqengine {

namespace {

// Keeps a grid's cells, line sizes, hidden lines, formulas and print settings, and tells its
// registered users about every change. Cells live in four sections, one per sector; negative
// column or row indexes are title lines, which map to local positions by adding the title count.
// Each axis has a size list and a hidden list, split into a title part and a body part that stay
// the same length. Setters mark the sheet modified and notify users; between BeginUpdate and
// EndUpdate, invalidations are held back and replaced by one InvalidateAll at the end.
constexpr std::array<TZQSector, 4> kSectors = {sCols, sRows, sTitle, sClient};

// Formats the requested line count and kLineCapacity into the message and throws; it never
// returns.
[[noreturn]] void CapacityError(int64_t lines) {
  throw EZQGridError(zqbase::Format(messages::kLineLimit, {lines, int64_t{kLineCapacity}}));
}

// The sectors holding body lines (part 1) or title lines (part 0) of an axis.
std::array<TZQSector, 2> SectorsOfPart(TZQAxis axis, int part) {
  // By SectorOf, body columns (index >= 0) appear in sClient and sCols, and title columns in
  // sTitle and sRows; rows mirror this with sRows and sCols swapped.
  if (part == kBodyPart) return {sClient, axis == sCols ? sCols : sRows};
  return {sTitle, axis == sCols ? sRows : sCols};
}

}  // namespace

// Built once on first call; its factory makes a sheet owned by the given component.
const zqbase::ClassInfo& TZQSheet::StaticClass() {
  static const zqbase::ClassInfo info{
      "TZQSheet", &zqbase::Component::StaticClass(),
      [](zqbase::Component* owner) -> zqbase::Persistent* { return new TZQSheet(owner); }};
  return info;
}

TZQSheet::TZQSheet(zqbase::Component* owner) : zqbase::Component(owner) {
  // Any change to the background picture marks the sheet modified and repaints only the client
  // sector.
  background_ = std::make_unique<TZQPicture>();
  background_->on_change = [this] {
    SetModified(true);
    InvalidateSector(sClient);
  };
  for (TZQSector kind : kSectors) sections_[kind] = std::make_unique<TZQSection>(this, kind);
  base_client_ = std::make_unique<TZQBaseStyle>(this, true);
  base_title_ = std::make_unique<TZQBaseStyle>(this, false);
  // The client section gets the client base style; the three title sectors share the title base
  // style.
  for (TZQSector kind : kSectors) {
    sections_[kind]->SetBaseStyle(kind == sClient ? base_client_.get() : base_title_.get());
  }
  GetManager().AddSheet(this);
  zqbase::RegisterGlobalComponent(this);
  // No users exist yet, so these setters notify nobody: 60-wide columns, 15-high rows, five body
  // lines and one title line on each axis.
  SetColDefWidth(60);
  SetRowDefHeight(15);
  SetColCount(5);
  SetRowCount(5);
  SetTitleCols(1);
  SetTitleRows(1);
  UpdatePrintRect(false);
  // The base styles reported their first settings as changes.
  modified_ = true;
  // Set only after every default is in place.
  constructed_ = true;
}

TZQSheet::~TZQSheet() {
  zqbase::UnregisterGlobalComponent(this);
  Destroying();
  // Users are told in the reverse of the order in which they joined.
  for (auto it = users_.rbegin(); it != users_.rend(); ++it) (*it)->SheetDestroyed();
  users_.clear();
  // Sections are released before the styler is detached, which is why SetStyler checks each
  // section pointer before dropping styles.
  for (auto& section : sections_) section.reset();
  SetStyler(nullptr);
  base_client_.reset();
  base_title_.reset();
  background_.reset();
  // The sheet leaves the manager only if the manager still exists.
  if (TZQManager* manager = ManagerIfAlive()) manager->RemoveSheet(this);
}

// ---- Users and batches ----

template <typename Call>
void TZQSheet::Notify(Call call) {
  // A user may leave while it is told.
  const std::vector<IZQSheetUser*> users = users_;
  // Iterating a copy keeps the loop valid when a user removes itself; a user added during the call
  // is not told this time.
  for (IZQSheetUser* user : users) call(*user);
}

void TZQSheet::AddUser(IZQSheetUser* user) {
  // Null and duplicate users are ignored.
  if (user == nullptr || std::find(users_.begin(), users_.end(), user) != users_.end()) return;
  users_.push_back(user);
  // A user joining in the middle of a batch gets its own BeginUpdate, so the EndUpdate it later
  // receives is balanced.
  if (update_count_ > 0) user->BeginUpdate();
}

void TZQSheet::RemoveUser(IZQSheetUser* user) {
  auto it = std::find(users_.begin(), users_.end(), user);
  if (it == users_.end()) return;
  users_.erase(it);
  // A user leaving in the middle of a batch gets the EndUpdate it would otherwise never receive.
  if (update_count_ > 0) user->EndUpdate();
}

void TZQSheet::BeginUpdate() {
  // Only the outermost BeginUpdate tells users and resets the pending refresh.
  if (update_count_ == 0) {
    refresh_pending_ = false;
    Notify([](IZQSheetUser& u) { u.BeginUpdate(); });
  }
  ++update_count_;
}

void TZQSheet::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (update_count_ == 0) return;
  --update_count_;
  if (update_count_ > 0) {
    // A nested batch also leaves one refresh for the end.
    refresh_pending_ = true;
    return;
  }
  // Example: Begin, Begin, End, End gives users one BeginUpdate, one EndUpdate, then one
  // InvalidateAll, because the inner End set the pending flag.
  Notify([](IZQSheetUser& u) { u.EndUpdate(); });
  if (refresh_pending_) {
    refresh_pending_ = false;
    Notify([](IZQSheetUser& u) { u.InvalidateAll(); });
  }
}

void TZQSheet::InvalidateCells(TZQSector sector, const Rect& rect, TZQInvalidate mode) {
  // During a batch, the exact rectangle is dropped in favour of the InvalidateAll sent at the end.
  if (update_count_ > 0) {
    refresh_pending_ = true;
    return;
  }
  Notify([&](IZQSheetUser& u) { u.InvalidateCells(sector, rect, mode); });
}

void TZQSheet::InvalidateSector(TZQSector sector) {
  if (update_count_ > 0) {
    refresh_pending_ = true;
    return;
  }
  Notify([&](IZQSheetUser& u) { u.InvalidateSector(sector); });
}

void TZQSheet::InvalidateAll() {
  // Not held back by a batch: users are told at once.
  Notify([](IZQSheetUser& u) { u.InvalidateAll(); });
}

void TZQSheet::SizeChanged(TZQAxis axis, int part, int32_t local, IZQSheetUser* cause) {
  Notify([&](IZQSheetUser& u) {
    // The user that caused the size change is skipped.
    if (&u != cause) u.SizeChanged(axis, part, local);
  });
}

void TZQSheet::SelectionsChanged(int flag) {
  Notify([&](IZQSheetUser& u) { u.SelectionsChanged(flag); });
}

void TZQSheet::AttrChanged(TZQSector sector, const Rect* rect) {
  Notify([&](IZQSheetUser& u) { u.AreaChanged(sector, rect); });
}

void TZQSheet::CellRemoved(TZQCell& cell) {
  // Only cells being edited or watched are reported.
  if (!cell.HasState(TZQPersistent::kEditing) && !cell.HasState(TZQPersistent::kWatched)) return;
  Notify([&](IZQSheetUser& u) { u.CellRemoved(cell); });
}

void TZQSheet::CellChanged(TZQCell& cell, TZQProp group, uint32_t /*detail*/) {
  // Only control, layout and font changes matter, and cells that are inheriting are skipped.
  if (group != prControl && group != prLayout && group != prFont) return;
  if (cell.HasState(TZQPersistent::kInheriting)) return;
  // Only an in-cell editor follows these changes; a comment editor on the
  // cell stays.
  if (!cell.HasState(TZQPersistent::kEditing)) return;
  Notify([&](IZQSheetUser& u) { u.EditedCellChanged(cell); });
}

void TZQSheet::SetModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  // on_modified fires only when the flag actually flips.
  if (on_modified) on_modified(this);
}

void TZQSheet::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SetModified(true);
}

void TZQSheet::SetAuthor(const std::string& author) {
  if (author == author_) return;
  author_ = author;
  SetModified(true);
}

void TZQSheet::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  SetModified(true);
}

// ---- Counts and sizes ----

void TZQSheet::SetPartCount(TZQAxis axis, int part, int32_t value) {
  // Negative counts become 0; anything above kLineCapacity throws before any state changes.
  const int32_t n = std::max(value, 0);
  if (n > kLineCapacity) CapacityError(n);
  TZeroSList& sizes = sizes_.at(axis)[part];
  if (n != sizes.Count()) {
    if (n < sizes.Count()) {
      // When shrinking, the sections holding this part are cut to n before the size list shrinks.
      for (TZQSector kind : SectorsOfPart(axis, part)) Section(kind).SetLimit(axis, n);
    }
    sizes.SetCount(n);
    SetModified(true);
    Notify([&](IZQSheetUser& u) { u.SizesChanged(AxisBit(axis), part); });
  }
  // The hidden list is set to n even when the count is unchanged, keeping it the same length as
  // the size list.
  hidden_.at(axis)[part].SetCount(n);
}

void TZQSheet::SetCount(TZQAxis axis, int32_t value) { SetPartCount(axis, kBodyPart, value); }

void TZQSheet::SetTitleCount(TZQAxis axis, int32_t value) { SetPartCount(axis, kTitlePart, value); }

void TZQSheet::SetDefSize(TZQAxis axis, int32_t value) {
  for (int part : {kTitlePart, kBodyPart}) {
    TZeroSList& list = sizes_.at(axis)[part];
    // A part is skipped only when it already has this default and no explicit sizes.
    if (list.Default() == value && list.IsEmpty()) continue;
    list.SetDefault(value);  // discards every explicit size
    SetModified(true);
    Notify([&](IZQSheetUser& u) { u.SizesChanged(AxisBit(axis), part); });
  }
}

void TZQSheet::SetMaxSize(TZQAxis axis, int32_t value) {
  // Zero or a negative value means no maximum, because SizingHook only clamps when the maximum is
  // above 0.
  if (value == max_size_.at(axis)) return;
  max_size_.at(axis) = value;
  SetModified(true);
  // Read from a stream, the maximum is only stored: the default size and
  // the sizes that follow are those the sheet had when it was saved (a
  // default set above the maximum afterwards stays above it).
  if (value <= 0 || HasState(zqbase::ComponentState::kLoading)) return;
  // A maximum below the default lowers the default, which also discards every explicit size, so no
  // line needs clamping one by one.
  if (value < DefSize(axis)) {
    SetDefSize(axis, value);
    return;
  }
  // Walks every line from the first title line to the last body line; for hidden lines,
  // SetLineSize lowers the remembered size.
  for (int32_t line = -TitleCount(axis); line < Count(axis); ++line) {
    if (GetLineSize(line, axis) > value) SetLineSize(line, axis, value);
  }
}

TZeroSList& TZQSheet::SizeList(TZQAxis axis, int32_t index, int32_t& local) {
  // Example with 2 title lines: index -2 gives local 0, index -1 gives local 1 in the title part,
  // and index 3 gives local 3 in the body part.
  const int part = index < 0 ? kTitlePart : kBodyPart;
  local = index < 0 ? TitleCount(axis) + index : index;
  return sizes_.at(axis)[part];
}

const TZeroSList& TZQSheet::SizeList(TZQAxis axis, int32_t index, int32_t& local) const {
  return const_cast<TZQSheet*>(this)->SizeList(axis, index, local);
}

// An entry in the hidden list is 0 for a shown line; otherwise it holds the size the line gets
// back when shown.
TZeroSList& TZQSheet::HiddenList(TZQAxis axis, int32_t index) {
  return hidden_.at(axis)[index < 0 ? kTitlePart : kBodyPart];
}

const TZeroSList& TZQSheet::HiddenList(TZQAxis axis, int32_t index) const {
  return hidden_.at(axis)[index < 0 ? kTitlePart : kBodyPart];
}

int32_t TZQSheet::GetSize(int32_t index, TZQAxis axis) const {
  // A hidden line measures 0 here.
  if (!IsLineVisible(index, axis)) return 0;
  int32_t local = 0;
  const TZeroSList& list = SizeList(axis, index, local);
  return list.Get(local);
}

bool TZQSheet::IsLineVisible(int32_t index, TZQAxis axis) const {
  int32_t local = 0;
  SizeList(axis, index, local);
  return HiddenList(axis, index).Get(local) == 0;
}

int32_t TZQSheet::GetLineSize(int32_t index, TZQAxis axis) const {
  // For a hidden line, this returns the size it will have when shown, not 0.
  if (IsLineVisible(index, axis)) return GetSize(index, axis);
  int32_t local = 0;
  SizeList(axis, index, local);
  return HiddenList(axis, index).Get(local);
}

void TZQSheet::SetLineSize(int32_t index, TZQAxis axis, int32_t value) {
  // -1 asks for a size measured from the line's cells.
  if (value == -1) value = axis == sRows ? AutoRowHeight(index) : AutoColWidth(index);
  // 0 becomes 1, because a 0 in the hidden list would read as shown.
  if (value == 0) value = 1;
  if (IsLineVisible(index, axis)) {
    SetSize(index, axis, value);
    return;
  }
  // A hidden line only updates its remembered size; it passes no sizing hook or maximum and tells
  // no user, since it still shows as 0.
  int32_t local = 0;
  SizeList(axis, index, local);
  TZeroSList& hidden = HiddenList(axis, index);
  if (hidden.Get(local) == value) return;
  hidden.Put(local, value);
  SetModified(true);
}

void TZQSheet::SizingHook(TZQAxis axis, int part, int32_t& value, int32_t local) {
  // The handler gets a sheet index: body locals stay as they are, and title locals become negative
  // (with 2 title lines, local 0 becomes -2).
  if (on_sizing)
    on_sizing(*this, axis, part == kBodyPart ? local : local - TitleCount(axis), value);
  // The maximum is applied after the handler, so the handler cannot push a size past it.
  if (max_size_.at(axis) > 0) value = std::min(value, max_size_.at(axis));
}

void TZQSheet::SetSize(int32_t index, TZQAxis axis, int32_t value, IZQSheetUser* cause) {
  const int part = index < 0 ? kTitlePart : kBodyPart;
  int32_t local = 0;
  TZeroSList& list = SizeList(axis, index, local);
  // The hook runs before the range check and comparison; an out-of-range local is ignored
  // silently, and so is a value the hook leaves unchanged.
  SizingHook(axis, part, value, local);
  if (local < 0 || local >= list.Count() || list.Get(local) == value) return;
  list.Put(local, value);
  SetModified(true);
  SizeChanged(axis, part, local, cause);
}

void TZQSheet::SetLineVisible(int32_t index, TZQAxis axis, bool visible) {
  if (visible == IsLineVisible(index, axis)) return;
  int32_t local = 0;
  const TZeroSList& sizes = SizeList(axis, index, local);
  // A line outside its part is ignored.
  if (local < 0 || local >= sizes.Count()) return;
  TZeroSList& hidden = HiddenList(axis, index);
  if (visible) {
    // The entry is cleared before SetSize, so the line already reads as shown while users are told
    // of its new size.
    const int32_t remembered = hidden.Get(local);
    hidden.Put(local, 0);
    SetSize(index, axis, remembered);
  } else {
    // The current size is taken before SetSize zeroes it. Zero passes the hook and min() with the
    // maximum unchanged unless on_sizing alters it.
    const int32_t size = std::max(GetSize(index, axis), 1);  // 0 would read as shown
    SetSize(index, axis, 0);
    hidden.Put(local, size);
  }
}

int64_t TZQSheet::SizeSum(TZQAxis axis, int part, int32_t count) const {
  const TZeroSList& sizes = sizes_.at(axis)[part];
  const TZeroSList& hidden = hidden_.at(axis)[part];
  // Sum of the first count stored sizes.
  int64_t sum = sizes.Sum(count);
  // Hidden lines count 0: take their stored sizes out again.
  hidden.ForEach([&](int32_t i, SListSlot) {
    if (i < count) sum -= sizes.Get(i);
    return 0;
  });
  return sum;
}

int32_t TZQSheet::Measure(bool columns, int32_t line) {
  zqbase::RecordingCanvas fallback;
  // Uses the measuring canvas if one is set, otherwise a local recording canvas.
  zqbase::Canvas& canvas = measuring_canvas_ != nullptr ? *measuring_canvas_ : fallback;
  int32_t best = 0;
  // The rectangle covers the whole line, title cells included.
  const Rect rect = columns ? Rect{line, -TitleRows(), line + 1, RowCount()}
                            : Rect{-TitleCols(), line, ColCount(), line + 1};
  ForEachCell(rect, false, [&](TZQCell& cell, bool&) {
    const Rect r = cell.GetRect();
    // Cells spanning more than one line in the measured direction are skipped.
    if (columns ? r.Width() > 1 : r.Height() > 1) return;
    const TZQSection* section = cell.GetSection();
    // Cells in a hidden crossing line are skipped.
    if (columns ? !section->RowShown(r.top) : !section->ColumnShown(r.left)) return;
    // Text is measured in the section's base style font (client or title), not in a font the cell
    // may carry.
    canvas.font = (section->Kind() == sClient ? base_client_ : base_title_)->Font().Desc();
    const Size extent = cell.GetExtent(canvas);
    best = std::max(best, columns ? extent.cx : extent.cy);
  });
  return best;
}

int32_t TZQSheet::AutoColWidth(int32_t column) {
  const int32_t width = Measure(true, column);
  // 0 means no cell was measured, so the default size is used.
  return width != 0 ? width : ColDefWidth();
}

int32_t TZQSheet::AutoRowHeight(int32_t row) {
  const int32_t height = Measure(false, row);
  return height != 0 ? height : RowDefHeight();
}

// ---- Cells ----

TZQSector TZQSheet::SectorOf(int32_t column, int32_t row) const {
  if (column >= 0) return row >= 0 ? sClient : sCols;
  return row >= 0 ? sRows : sTitle;
}

Point TZQSheet::ToLocal(int32_t column, int32_t row) const {
  // Example with one title column: column -1 gives local x 0.
  return {column < 0 ? column + TitleCols() : column, row < 0 ? row + TitleRows() : row};
}

TZQCell* TZQSheet::FindCell(int32_t column, int32_t row) const {
  // Never creates a cell; returns whatever the section holds at that place.
  return Section(SectorOf(column, row)).GetCell(ToLocal(column, row));
}

TZQCell* TZQSheet::GetCell(int32_t column, int32_t row) {
  // Left of the title columns or above the title rows no sector has a
  // place: refused before anything is made.
  if (column < -TitleCols() || row < -TitleRows()) {
    throw EZQGridError(zqbase::Format(messages::kCellOutside, {int64_t{column}, int64_t{row}}));
  }
  return Section(SectorOf(column, row)).GetOrCreateCell(ToLocal(column, row));
}

void TZQSheet::GetValue(int32_t column, int32_t row, Variant& result) const {
  // The result stays empty when no cell exists.
  result = Variant();
  if (const TZQCell* cell = FindCell(column, row)) result = cell->AsVariant();
}

void TZQSheet::SetText(int32_t column, int32_t row, const std::string& text) {
  GetCell(column, row)->SetAsString(text);
}

void TZQSheet::SetValue(int32_t column, int32_t row, const Variant& value) {
  GetCell(column, row)->SetAsVariant(value);
}

TZQPicture* TZQSheet::GetPicture(int32_t column, int32_t row) const {
  auto* cell = dynamic_cast<TZQCPicture*>(FindCell(column, row));
  // Null when there is no cell there or the cell is not a picture cell.
  return cell != nullptr ? &cell->Picture() : nullptr;
}

// Right and bottom are exclusive, like the counts.
Rect TZQSheet::Extent() const { return {-TitleCols(), -TitleRows(), ColCount(), RowCount()}; }

int32_t TZQSheet::ForEachCell(const Rect& rect, bool create,
                              const std::function<void(TZQCell&, bool&)>& callback) {
  int32_t calls = 0;
  for (TZQSector kind : kSectors) {
    TZQSection& section = Section(kind);
    // The part of the sheet extent in this sector, in sheet coordinates.
    const Rect extent = Extent();
    // Example for sCols: x from 0 to ColCount and y from the first title row to 0, that is, title
    // rows over body columns.
    Rect part{kind == sCols || kind == sClient ? 0 : extent.left,
              kind == sRows || kind == sClient ? 0 : extent.top,
              kind == sCols || kind == sClient ? extent.right : 0,
              kind == sRows || kind == sClient ? extent.bottom : 0};
    part = zqbase::IntersectRect(part, rect);
    if (part.IsEmpty()) continue;
    const Point origin = ToLocal(part.left, part.top);
    const Rect local = part.Offset(origin.x - part.left, origin.y - part.top);
    bool stop = false;
    // Creating mode visits every place in the part, skipping places covered by a merge anchored
    // elsewhere, and makes cells as needed.
    if (create) {
      for (int32_t y = local.top; y < local.bottom && !stop; ++y) {
        for (int32_t x = local.left; x < local.right && !stop; ++x) {
          if (section.AnchorOf({x, y}) != Point{x, y}) continue;
          ++calls;
          callback(*section.GetOrCreateCell({x, y}), stop);
        }
      }
      // Setting stop ends only the current sector; the next sector starts with stop false again.
      continue;
    }
    // Existing cells only: collected first, so the callback may change rows.
    std::vector<TZQCell*> cells;
    // Rows and items are walked in order; returning 1 past the bottom or right edge ends that walk
    // early.
    section.ForEach([&](int32_t y, SListSlot slot) {
      if (y < local.top) return 0;
      if (y >= local.bottom) return 1;
      reinterpret_cast<TZQRow*>(slot)->ForEach([&](int32_t x, SListSlot item) {
        if (x < local.left) return 0;
        if (x >= local.right) return 1;
        cells.push_back(reinterpret_cast<TZQCell*>(item));
        return 0;
      });
      return 0;
    });
    for (TZQCell* cell : cells) {
      ++calls;
      callback(*cell, stop);
      if (stop) break;
    }
  }
  // Counts callbacks, including cells made in creating mode.
  return calls;
}

void TZQSheet::Clear() {
  BeginUpdate();
  try {
    for (auto& axis : sizes_) {
      // Resetting each size list to its own default discards explicit sizes.
      for (TZeroSList& list : axis) list.SetDefault(list.Default());
    }
    for (auto& axis : hidden_) {
      for (TZeroSList& list : axis) list.Clear();
    }
    for (auto& section : sections_) {
      section->ClearAll();
      InvalidateSector(section->Kind());  // held back: one InvalidateAll at the end
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZQSheet::ClearWithCounts(const std::array<std::array<int32_t, 2>, 2>& counts) noexcept {
  try {
    Clear();
  } catch (...) {
    // Clearing frees; what it could not free is dropped with the counts below.
  }
  // Counts are clamped to 0..kLineCapacity and written straight into both lists; sections are not
  // cut and users are not told.
  for (TZQAxis axis : {sCols, sRows}) {
    for (int part : {kTitlePart, kBodyPart}) {
      const int32_t n = std::clamp(counts.at(axis).at(part), 0, kLineCapacity);
      for (TZeroSList& list : {std::ref(sizes_.at(axis)[part]), std::ref(hidden_.at(axis)[part])}) {
        list.SetDefault(list.Default());  // no explicit entry: nothing to free
        list.SetCount(n);
      }
    }
  }
}

// ---- Inserting and deleting lines ----

void TZQSheet::InsertLines(TZQAxis axis, int32_t at, int32_t count) {
  const int32_t titles = TitleCount(axis);
  const int32_t lines = Count(axis);
  // f clamps at to the range -titles..lines.
  const int32_t f = at < -titles ? -titles : std::min(at, lines);
  // A negative count deletes lines and is limited to those from f to the end of its part.
  if (count < 0) {
    if (at < 0) {
      // Example with 3 title lines: at -2 and count -5 give max(-5, -2) = -2.
      count = std::max(count, f);
    } else if (int64_t{at} - count > lines) {
      // Example with 10 lines: at 8 and count -5 give 8 + 5 > 10, so count becomes 8 - 10 = -2.
      count = f - lines;
    }
  }
  // An at past the last line clamps f to lines, so any deletion there ends here with count 0.
  if (count == 0) return;
  const int part = f < 0 ? kTitlePart : kBodyPart;
  const int32_t local = f < 0 ? titles + f : f;
  TZeroSList& sizes = sizes_.at(axis)[part];
  TZeroSList& hidden = hidden_.at(axis)[part];
  const int64_t new_count = int64_t{sizes.Count()} + count;
  if (new_count > kLineCapacity) CapacityError(new_count);
  // Sections move their cells first, then the size and hidden lists move by the same amount and
  // stay the same length.
  for (TZQSector kind : SectorsOfPart(axis, part)) Section(kind).ShiftLines(axis, local, count);
  sizes.Shift(local, count);
  sizes.SetCount(static_cast<int32_t>(new_count));
  hidden.Shift(local, count);
  hidden.SetCount(static_cast<int32_t>(new_count));
  SetModified(true);
  // Users get the part-local start and the signed count, which is negative for a deletion.
  Notify([&](IZQSheetUser& u) { u.LinesChanged(axis, part, local, count); });
}

// ---- Formulas ----

void TZQSheet::Evaluate(const std::string& text, TZQCell* formula_cell, Variant& result,
                        bool check_only) {
  if (formula_cell != nullptr) {
    // evaluating_ holds the formula cells currently being evaluated; meeting one again means its
    // formula reaches itself.
    if (std::find(evaluating_.begin(), evaluating_.end(), formula_cell) != evaluating_.end()) {
      throw EZQCircular::Create("Circular Reference", 0);
    }
    evaluating_.push_back(formula_cell);
  }
  try {
    TZQCalculator calculator(this);
    calculator.SetCheckOnly(check_only);
    Variant value;
    calculator.Evaluate(text, value);
    // result is written only when evaluation succeeds.
    result = value;
  } catch (...) {
    // The cell leaves the stack on both the failure path and the normal path, so a later
    // evaluation of it is not taken as circular.
    if (formula_cell != nullptr) std::erase(evaluating_, formula_cell);
    throw;
  }
  if (formula_cell != nullptr) std::erase(evaluating_, formula_cell);
}

Variant TZQSheet::EvaluateFormula(TZQCell& cell, const std::string& formula) {
  Variant result;
  Evaluate(formula, &cell, result);
  return result;
}

int32_t TZQSheet::Recalculate() {
  const Rect all = Extent();
  // First pass marks every existing formula cell as pending.
  ForEachCell(all, false, [](TZQCell& cell, bool&) {
    if (dynamic_cast<TZQCFormula*>(&cell) != nullptr) {
      cell.SetState(TZQPersistent::kCalcPending, true);
    }
  });
  // Second pass calculates cells still pending, so a cell whose flag was cleared before its turn
  // is skipped. The return counts every existing cell visited, not only formulas.
  return ForEachCell(all, false, [](TZQCell& cell, bool&) {
    if (!cell.HasState(TZQPersistent::kCalcPending)) return;
    if (auto* formula = dynamic_cast<TZQCFormula*>(&cell)) formula->Calculate();
  });
}

void TZQSheet::DoFunction(const std::string& /*name*/, const std::vector<Variant>& /*params*/,
                          Variant& /*result*/) {}

void TZQSheet::DoVariable(const std::string& name, Variant& result) {
  const Point p = ParseCellName(name);
  // A name at or past ColCount or RowCount leaves result as it was.
  if (p.x < ColCount() && p.y < RowCount()) GetValue(p.x, p.y, result);
}

bool TZQSheet::FireOnFunction(const std::string& name, const std::vector<Variant>& params,
                              Variant& result) {
  // Reports whether a handler was there to run.
  if (!on_function) return false;
  on_function(*this, name, params, result);
  return true;
}

bool TZQSheet::FireOnVariable(const std::string& name, Variant& result) {
  if (!on_variable) return false;
  on_variable(*this, name, result);
  return true;
}

// ---- Styler ----

void TZQSheet::SetStyler(TZQStyler* styler) {
  if (styler == styler_) return;
  const bool destroying = HasState(zqbase::ComponentState::kDestroying);
  // Style names move only when switching from one styler to another outside loading.
  const bool transfer =
      styler_ != nullptr && styler != nullptr && !HasState(zqbase::ComponentState::kLoading);
  zqbase::MemoryStream scratch;
  if (transfer) {
    // Each section writes its style names in sections_ order; they are read back in the same order
    // after the swap.
    for (auto& section : sections_) section->SaveStyleNames(scratch);
  }
  if (styler_ != nullptr) {
    // Removing a styler, or replacing it during loading, drops the styles the sections hold,
    // except while the sheet is being destroyed.
    if (!transfer && !destroying) {
      for (auto& section : sections_) {
        if (section) section->DropStyle(nullptr);
      }
    }
    std::erase(styler_->sheets_, this);
  }
  styler_ = styler;
  // The styler keeps its own list of the sheets using it.
  if (styler_ != nullptr) styler_->sheets_.push_back(this);
  if (transfer) {
    scratch.SetPosition(0);
    for (auto& section : sections_) section->RestoreStyleNames(scratch);
  }
  if (on_styler_changed && !destroying) on_styler_changed(this);
}

void TZQSheet::Loaded() {
  zqbase::Component::Loaded();
  // Names read from the stream are resolved against whatever styler the sheet now has, since
  // SetStyler moved nothing while loading.
  for (auto& section : sections_) section->ResolveStyles(styler_);
}

// ---- Print settings ----

void TZQSheet::SetPrintMargin(int side, int32_t value) {
  // Negative margins become 0; sides 0 to 3 are left, top, right and bottom, as UpdatePrintRect
  // reads them.
  value = std::max(value, 0);
  if (value == margins_.at(side)) return;
  margins_.at(side) = value;
  SetModified(true);
  UpdatePrintRect(true);
}

void TZQSheet::SetPrintScale(int32_t value) {
  // The scale is clamped to 25..500; exactly 100 sets normal mode, anything else sets custom mode.
  const auto v = static_cast<TZQScale>(std::clamp(value, 25, 500));
  if (v == print_scale_) return;
  print_mode_ = v == 100 ? pmNormal : pmCustom;
  print_scale_ = v;
  SetModified(true);
  UpdatePrintRect(true);
}

void TZQSheet::SetPrintMode(TZQPrintMode mode) {
  // Choosing normal mode while the scale is not 100 resets the scale and updates the print area.
  if (mode == pmNormal && print_scale_ != 100) {
    print_scale_ = 100;
    print_mode_ = pmNormal;
    SetModified(true);
    UpdatePrintRect(true);
    return;
  }
  if (mode == print_mode_) return;
  // Other mode changes leave the scale and print area as they are.
  print_mode_ = mode;
  SetModified(true);
}

void TZQSheet::SetPrintTitles(TZQAxes axes) {
  if (axes == print_titles_) return;
  print_titles_ = axes;
  SetModified(true);
  UpdatePrintRect(true);
}

void TZQSheet::SetPrintGridLines(bool value) {
  if (value == print_grid_lines_) return;
  print_grid_lines_ = value;
  SetModified(true);
  UpdatePrintRect(true);
}

void TZQSheet::SetPrintHidden(bool value) {
  if (value == print_hidden_) return;
  print_hidden_ = value;
  SetModified(true);
  UpdatePrintRect(true);
}

void TZQSheet::UpdatePrintRect(bool notify) {
  const TZQManager& manager = GetManager();
  // Screen pixels per inch are at least 1, so the division below cannot divide by zero.
  const int64_t screen = std::max(zqbase::CurrentPorts().screen->PixelsPerInch(), 1);
  const int64_t rx = manager.PrinterPixelsPerInchX();
  const int64_t ry = manager.PrinterPixelsPerInchY();
  const Rect page = manager.PageRect();
  // Margins in screen pixels become printer pixels: 96 at 96 screen ppi and 600 printer ppi gives
  // 600. Right and bottom are measured inward from the page rectangle; the products are computed
  // in 64 bits.
  print_rect_ = Rect{static_cast<int32_t>(margins_[0] * rx / screen),
                     static_cast<int32_t>(margins_[1] * ry / screen),
                     static_cast<int32_t>(page.right - margins_[2] * rx / screen),
                     static_cast<int32_t>(page.bottom - margins_[3] * ry / screen)};
  if (notify) Notify([](IZQSheetUser& u) { u.PageBreaksChanged(); });
}

}  // namespace zqengine
