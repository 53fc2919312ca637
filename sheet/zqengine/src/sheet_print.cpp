// Pagination and printing: the sheet's sizes scaled to printer pixels, the
// page breaks of both axes, and the printing of pages sector by sector
// through the sector painter; a range's print around them.
#include <algorithm>
#include <array>
#include <climits>

#include "zqbase/ports.h"
#include "zqengine/errors.h"
#include "zqengine/painter.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

using zqbase::Rect;

namespace zqengine {

namespace {

int32_t Narrow(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A copy of `source` with every size times `factor` percent (integer
// arithmetic per entry): same Count, scaled default, scaled stored entries.
void ScaleInto(const TZeroSList& source, int64_t factor, TZeroSList& out) {
  out.SetCount(source.Count());
  out.SetDefault(Narrow(factor * source.Default() / 100));
  source.ForEach([&](int32_t index, SListSlot) {
    out.Put(index, Narrow(factor * source.Get(index) / 100));
    return 0;
  });
}

// Keeps only the lines first..last-1 of `list` (the others become 0).
void KeepOnly(TZeroSList& list, int32_t first, int32_t last) {
  TZeroSList kept;
  kept.SetCount(list.Count());
  kept.SetDefault(0);
  first = std::max(first, 0);
  last = std::min(last, list.Count());
  for (int32_t i = first; i < last; ++i) kept.Put(i, list.Get(i));
  list.SetDefault(0);  // drops every entry; Count stays
  for (int32_t i = first; i < last; ++i) list.Put(i, kept.Get(i));
}

// Sets the title lines of sheet positions outside [from, to) to 0; titles
// lie at -count .. -1.
void HideTitlesOutside(TZeroSList& titles, int32_t from, int32_t to) {
  const int32_t count = titles.Count();
  for (int32_t c = -count; c < 0; ++c) {
    if (c < from || c >= to) titles.Put(count + c, 0);
  }
}

// The breaks of one axis: a band ends before the line that would overflow
// `avail`, but only once the band holds a line of some size.
std::vector<int32_t> Breaks(const TZeroSList& body, int64_t avail) {
  std::vector<int32_t> out;
  int64_t sum = 0;
  const int32_t count = body.Count();
  for (int32_t i = 0; i < count; ++i) {
    const int64_t e = body.Get(i);
    if (sum > 0 && avail < sum + e) {
      out.push_back(i);
      sum = 0;
    }
    sum += e;
  }
  out.push_back(count);
  return out;
}

// The sheet's print layout in printer pixels, built for one pagination or
// one print and dropped afterwards.
class PrintLayout {
 public:
  // [axis][part], scaled by the printer's resolution and PrintScale.
  std::array<std::array<TZeroSList, 2>, 2> sizes;
  Rect rect;  // the print rectangle in printer pixels
  std::vector<int32_t> col_breaks;
  std::vector<int32_t> row_breaks;

  explicit PrintLayout(const TZQSheet& sheet) {
    const TZQManager& manager = GetManager();
    const int64_t screen = std::max(zqbase::CurrentPorts().screen->PixelsPerInch(), 1);
    const int64_t fx = int64_t{manager.PrinterPixelsPerInchX()} * 100 / screen;
    const int64_t fy = int64_t{manager.PrinterPixelsPerInchY()} * 100 / screen;
    const int64_t scale = sheet.PrintScale();
    for (int axis : {0, 1}) {
      const int64_t a = (axis == sCols ? fx : fy) * scale / 100;
      for (int part : {kTitlePart, kBodyPart}) {
        ScaleInto(sheet.SizeListOf(static_cast<TZQAxis>(axis), part), a, sizes[axis][part]);
      }
    }
    const Rect& r = sheet.PrintRect();
    rect = {Narrow(r.left * fx / 100), Narrow(r.top * fy / 100), Narrow(r.right * fx / 100),
            Narrow(r.bottom * fy / 100)};
  }

  int64_t TitleSum(int axis) const {
    const TZeroSList& t = sizes[axis][kTitlePart];
    return t.Sum(t.Count());
  }

  // Hides what a print area leaves out (see Print).
  void ApplyArea(const Rect& area, TZQAxes print_titles) {
    if (area.IsEmpty()) return;
    if (area.left < 0 || area.top < 0) {
      HideTitlesOutside(sizes[sCols][kTitlePart], area.left, area.right);
      HideTitlesOutside(sizes[sRows][kTitlePart], area.top, area.bottom);
    } else {
      if (!(print_titles & AxisBit(sCols))) sizes[sCols][kTitlePart].SetDefault(0);
      if (!(print_titles & AxisBit(sRows))) sizes[sRows][kTitlePart].SetDefault(0);
    }
    KeepOnly(sizes[sCols][kBodyPart], area.left, area.right);
    KeepOnly(sizes[sRows][kBodyPart], area.top, area.bottom);
  }

  void ComputeBreaks() {
    col_breaks = Breaks(sizes[sCols][kBodyPart], int64_t{rect.right} - rect.left - TitleSum(sCols));
    row_breaks = Breaks(sizes[sRows][kBodyPart], int64_t{rect.bottom} - rect.top - TitleSum(sRows));
  }
};

// One axis's stretch of a page: cells [first, last) of a size list, drawn
// `pixels` wide at `offset` from the print rectangle's edge.
struct PageSpan {
  const TZeroSList* sizes;
  int32_t first;
  int32_t last;
  int32_t offset;
  int32_t pixels;
};

void PaintPageSector(TZQSheet& sheet, TZQSector kind, const PageSpan& cols, const PageSpan& rows,
                     const Rect& print_rect, zqbase::Canvas& canvas) {
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  TZQSection& sector = sheet.Section(kind);
  PaintRequest r;
  r.canvas = &canvas;
  r.col_sizes = cols.sizes;
  r.row_sizes = rows.sizes;
  r.first_col = cols.first;
  r.last_col = cols.last;
  r.first_row = rows.first;
  r.last_row = rows.last;
  r.x0 = 0;
  r.y0 = 0;
  r.x1 = cols.pixels;
  r.y1 = rows.pixels;
  r.scale = sheet.PrintScale();
  r.scale2 = sheet.PrintScale();
  r.vert_lines = sheet.PrintGridLines();
  r.horz_lines = sheet.PrintGridLines();
  r.show_hidden = sheet.PrintHidden();
  r.show_style_marks = false;
  r.show_comment_marks = false;
  r.frame_of = [](int32_t, int32_t) { return static_cast<uint8_t>(frNone); };
  r.hook = [](PaintRequest&) {};
  r.areas = AreasForBlock(sector, {cols.first, rows.first, cols.last, rows.last}, *cols.sizes,
                          *rows.sizes, 0, 0);
  const int32_t left = print_rect.left + cols.offset;
  const int32_t top = print_rect.top + rows.offset;
  r.clip_rect = print_rect.Offset(-left, -top);
  canvas.Save();
  try {
    canvas.OffsetOrigin(left, top);
    PaintSector(sector, r);
  } catch (...) {
    canvas.Restore();
    throw;
  }
  canvas.Restore();
}

}  // namespace

void TZQSheet::PageBreaks(std::vector<int32_t>& column_breaks,
                          std::vector<int32_t>& row_breaks) const {
  PrintLayout layout(*this);
  layout.ComputeBreaks();
  column_breaks = std::move(layout.col_breaks);
  row_breaks = std::move(layout.row_breaks);
}

int32_t TZQSheet::PageCount() const {
  std::vector<int32_t> cols, rows;
  PageBreaks(cols, rows);
  return Narrow(static_cast<int64_t>(cols.size()) * static_cast<int64_t>(rows.size()));
}

void TZQSheet::PrintPage(int32_t page, zqbase::Canvas* canvas) {
  if (canvas == nullptr) RaiseGridError("Invalid TCanvas reference!");
  Print(page, page, canvas);
}

void TZQSheet::Print(int32_t from_page, int32_t to_page, zqbase::Canvas* canvas) {
  const bool to_printer = canvas == nullptr;
  zqbase::PrinterPort& printer = *zqbase::CurrentPorts().printer;
  if (to_printer) {
    printer.BeginDoc(title_);
    canvas = &printer.PageCanvas();
  }
  try {
    PrintLayout layout(*this);
    layout.ApplyArea(print_area_, print_titles_);
    layout.ComputeBreaks();
    const TZeroSList& title_cols = layout.sizes[sCols][kTitlePart];
    const TZeroSList& title_rows = layout.sizes[sRows][kTitlePart];
    const TZeroSList& body_cols = layout.sizes[sCols][kBodyPart];
    const TZeroSList& body_rows = layout.sizes[sRows][kBodyPart];
    const auto tw = Narrow(title_cols.Sum(title_cols.Count()));
    const auto th = Narrow(title_rows.Sum(title_rows.Count()));
    const PageSpan title_col_span{&title_cols, 0, title_cols.Count(), 0, tw};
    const PageSpan title_row_span{&title_rows, 0, title_rows.Count(), 0, th};
    const auto nc = static_cast<int32_t>(layout.col_breaks.size());
    const auto nr = static_cast<int32_t>(layout.row_breaks.size());
    bool first_printed = true;
    for (int32_t i = 0; i < nc; ++i) {
      const int32_t c0 = i == 0 ? 0 : layout.col_breaks[static_cast<size_t>(i - 1)];
      const int32_t c1 = layout.col_breaks[static_cast<size_t>(i)];
      const PageSpan col_span{&body_cols, c0, c1, tw,
                              Narrow(body_cols.Sum(c1) - body_cols.Sum(c0))};
      for (int32_t j = 0; j < nr; ++j) {
        const int64_t page = int64_t{nr} * i + j + 1;
        if (page < from_page || (to_page != -1 && page > to_page)) continue;
        if (to_printer && !first_printed) {
          printer.NewPage();
          canvas = &printer.PageCanvas();
        }
        first_printed = false;
        const int32_t r0 = j == 0 ? 0 : layout.row_breaks[static_cast<size_t>(j - 1)];
        const int32_t r1 = layout.row_breaks[static_cast<size_t>(j)];
        const PageSpan row_span{&body_rows, r0, r1, th,
                                Narrow(body_rows.Sum(r1) - body_rows.Sum(r0))};
        PaintPageSector(*this, sCols, col_span, title_row_span, layout.rect, *canvas);
        PaintPageSector(*this, sRows, title_col_span, row_span, layout.rect, *canvas);
        PaintPageSector(*this, sTitle, title_col_span, title_row_span, layout.rect, *canvas);
        PaintPageSector(*this, sClient, col_span, row_span, layout.rect, *canvas);
      }
    }
  } catch (...) {
    if (to_printer && printer.Printing()) {
      try {
        printer.EndDoc();
      } catch (...) {
        // The first error is the one to report.
      }
    }
    throw;
  }
  if (to_printer) printer.EndDoc();
}

TZQSheet::PrintState TZQSheet::SavePrintState() const {
  return {print_area_, print_titles_, print_mode_, print_scale_, title_};
}

void TZQSheet::RestorePrintState(const PrintState& state) {
  print_area_ = state.area;
  print_titles_ = state.titles;
  print_mode_ = state.mode;
  print_scale_ = state.scale;
  title_ = state.title;
}

void PrintRange(TZQProCell& range, const std::string& title, TZQAxes print_titles) {
  TZQSection* section = range.GetSection();
  if (section == nullptr || section->Sheet() == nullptr) {
    RaiseGridError("The range belongs to no sheet!");
  }
  TZQSheet& sheet = *section->Sheet();
  const TZQSheet::PrintState saved = sheet.SavePrintState();
  // In sheet coordinates, so a range of a title sector names its title lines.
  const Rect area = section->ToSheetRect(range.GetRect());
  sheet.RestorePrintState({area, print_titles, pmNormal, 100, title});
  try {
    sheet.PrintSheet();
  } catch (...) {
    sheet.RestorePrintState(saved);
    throw;
  }
  sheet.RestorePrintState(saved);
}

}  // namespace zqengine
