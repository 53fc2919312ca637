/*
 * Paints a sheet's four sectors onto any canvas, shifting each one by the title sizes so that
 * body, column titles, row titles and corner line up. RenderSheet wraps that painting in a 96-dpi
 * image. PrintToPdf installs a PDF printer port for one print run and restores the earlier port
 * afterwards. Each sector takes its widths and heights from either the body or the title size
 * list, and the sums of those lists give its extent and the shifts.
 */
#include "zqrender/render.h"

#include <QPainter>
#include <memory>

#include "zqbase/ports.h"
#include "zqengine/painter.h"
#include "zqqt/qt_canvas.h"
#include "zqqt/qt_printer.h"

namespace zqrender {

using zqengine::TZQSheet;

namespace {

// sCols and sClient take column widths from the body part, while sRows and sTitle take them from
// the title part. Rows mirrors this with sRows and sClient on the body side.
const zqengine::TZeroSList& Cols(const TZQSheet& sheet, zqengine::TZQSector kind) {
  const bool body = kind == zqengine::sCols || kind == zqengine::sClient;
  return sheet.SizeListOf(zqengine::sCols, body ? zqengine::kBodyPart : zqengine::kTitlePart);
}
const zqengine::TZeroSList& Rows(const TZQSheet& sheet, zqengine::TZQSector kind) {
  const bool body = kind == zqengine::sRows || kind == zqengine::sClient;
  return sheet.SizeListOf(zqengine::sRows, body ? zqengine::kBodyPart : zqengine::kTitlePart);
}
int32_t Total(const zqengine::TZeroSList& sizes) {
  // Summing the first Count() sizes gives the whole list, which is then narrowed to 32 bits.
  return static_cast<int32_t>(sizes.Sum(sizes.Count()));
}

}  // namespace

zqbase::Size SheetSize(const TZQSheet& sheet) {
  return {Total(Cols(sheet, zqengine::sTitle)) + Total(Cols(sheet, zqengine::sClient)),
          Total(Rows(sheet, zqengine::sTitle)) + Total(Rows(sheet, zqengine::sClient))};
}

void PaintSheet(TZQSheet& sheet, zqbase::Canvas& canvas, bool design_mode) {
  const int32_t tw = Total(Cols(sheet, zqengine::sTitle));
  const int32_t th = Total(Rows(sheet, zqengine::sTitle));
  // The body first: its grid lines start one pixel before it, where the
  // titles then draw their own edge.
  for (zqengine::TZQSector kind :
       {zqengine::sClient, zqengine::sCols, zqengine::sRows, zqengine::sTitle}) {
    zqengine::TZQSection& sector = sheet.Section(kind);
    const zqengine::TZeroSList& cols = Cols(sheet, kind);
    const zqengine::TZeroSList& rows = Rows(sheet, kind);
    zqengine::PaintRequest r;
    r.canvas = &canvas;
    r.col_sizes = &cols;
    r.row_sizes = &rows;
    r.last_col = cols.Count();
    r.last_row = rows.Count();
    r.x1 = Total(cols);
    r.y1 = Total(rows);
    r.clip_rect = {0, 0, r.x1, r.y1};
    r.show_style_marks = design_mode;
    r.show_comment_marks = true;
    // Areas are computed over the sector's whole block with no offset, because the origin shift
    // below does the placing.
    r.areas = zqengine::AreasForBlock(sector, {0, 0, r.last_col, r.last_row}, cols, rows, 0, 0);
    const zqbase::TColor base =
        sector.BaseStyle() != nullptr ? sector.BaseStyle()->Color() : zqbase::clWindow;
    // The colour is captured by value. The hook fills the sector's full extent with the base
    // style's colour, or with clWindow when the sector has none.
    r.hook = [base](zqengine::PaintRequest& q) {
      q.canvas->brush = zqbase::Brush{base, zqbase::BrushStyle::kSolid, {}};
      q.canvas->FillRect({0, 0, q.x1, q.y1});
    };
    // Save and Restore keep each sector's shift from adding to the next. With titles 36 wide and
    // 20 high, the body lands at (36, 20), the column titles at (36, 0), the row titles at (0, 20)
    // and the corner at (0, 0).
    canvas.Save();
    canvas.OffsetOrigin(kind == zqengine::sCols || kind == zqengine::sClient ? tw : 0,
                        kind == zqengine::sRows || kind == zqengine::sClient ? th : 0);
    zqengine::PaintSector(sector, r);
    canvas.Restore();
  }
}

QImage RenderSheet(TZQSheet& sheet, bool design_mode) {
  const zqbase::Size size = SheetSize(sheet);
  // The image is at least 1 x 1, so a sheet whose sizes sum to zero still gets a non-null image.
  QImage image(std::max(size.cx, 1), std::max(size.cy, 1), QImage::Format_RGB32);
  // 3780 dots per metre is about 96 per inch (96 / 0.0254 is about 3779.5).
  image.setDotsPerMeterX(3780);  // 96 dpi
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  QPainter painter(&image);
  zqqt::QtCanvas canvas(painter);
  PaintSheet(sheet, canvas, design_mode);
  painter.end();
  return image;
}

int PrintToPdf(TZQSheet& sheet, const QString& path) {
  std::unique_ptr<zqqt::QtPrinter> printer = zqqt::QtPrinter::ForPdf(path);
  const zqbase::Ports previous = zqbase::SetPorts({printer.get(), nullptr, nullptr, nullptr});
  // The destructor restores the earlier ports and refreshes the printer metrics from them. It also
  // runs when PrintSheet throws.
  struct PutBack {
    zqbase::Ports ports;
    ~PutBack() {
      zqbase::SetPorts(ports);
      zqengine::GetManager().UpdatePrinterMetrics();
    }
  } put_back{previous};
  // Metrics are read only after the PDF printer is installed, so the sheet prints with that
  // printer's metrics.
  zqengine::GetManager().UpdatePrinterMetrics();
  sheet.PrintSheet();
  // put_back is declared after printer and so is destroyed first: the port is switched back before
  // the printer object is freed.
  return printer->PagesPrinted();
}

}  // namespace zqrender
