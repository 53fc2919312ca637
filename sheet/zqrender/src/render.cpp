#include "zqrender/render.h"

#include <QPainter>
#include <memory>

#include "zqbase/ports.h"
#include "zqengine/painter.h"
#include "zqqt/qt_canvas.h"
#include "zqqt/qt_printer.h"

namespace zqshot {

using zq::TZQSheet;

namespace {

const zq::TZeroSList& Cols(const TZQSheet& sheet, zq::TZQSector kind) {
  const bool body = kind == zq::sCols || kind == zq::sClient;
  return sheet.SizeListOf(zq::sCols, body ? zq::kBodyPart : zq::kTitlePart);
}
const zq::TZeroSList& Rows(const TZQSheet& sheet, zq::TZQSector kind) {
  const bool body = kind == zq::sRows || kind == zq::sClient;
  return sheet.SizeListOf(zq::sRows, body ? zq::kBodyPart : zq::kTitlePart);
}
int32_t Total(const zq::TZeroSList& sizes) {
  return static_cast<int32_t>(sizes.Sum(sizes.Count()));
}

}  // namespace

zqbase::Size SheetSize(const TZQSheet& sheet) {
  return {Total(Cols(sheet, zq::sTitle)) + Total(Cols(sheet, zq::sClient)),
          Total(Rows(sheet, zq::sTitle)) + Total(Rows(sheet, zq::sClient))};
}

void PaintSheet(TZQSheet& sheet, zqbase::Canvas& canvas, bool design_mode) {
  const int32_t tw = Total(Cols(sheet, zq::sTitle));
  const int32_t th = Total(Rows(sheet, zq::sTitle));
  // The body first: its grid lines start one pixel before it, where the
  // titles then draw their own edge.
  for (zq::TZQSector kind : {zq::sClient, zq::sCols, zq::sRows, zq::sTitle}) {
    zq::TZQSection& sector = sheet.Section(kind);
    const zq::TZeroSList& cols = Cols(sheet, kind);
    const zq::TZeroSList& rows = Rows(sheet, kind);
    zq::PaintRequest r;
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
    r.areas = zq::AreasForBlock(sector, {0, 0, r.last_col, r.last_row}, cols, rows, 0, 0);
    const zqbase::TColor base =
        sector.BaseStyle() != nullptr ? sector.BaseStyle()->Color() : zqbase::clWindow;
    r.hook = [base](zq::PaintRequest& q) {
      q.canvas->brush = zqbase::Brush{base, zqbase::BrushStyle::kSolid, {}};
      q.canvas->FillRect({0, 0, q.x1, q.y1});
    };
    canvas.Save();
    canvas.OffsetOrigin(kind == zq::sCols || kind == zq::sClient ? tw : 0,
                        kind == zq::sRows || kind == zq::sClient ? th : 0);
    zq::PaintSector(sector, r);
    canvas.Restore();
  }
}

QImage RenderSheet(TZQSheet& sheet, bool design_mode) {
  const zqbase::Size size = SheetSize(sheet);
  QImage image(std::max(size.cx, 1), std::max(size.cy, 1), QImage::Format_RGB32);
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
  struct PutBack {
    zqbase::Ports ports;
    ~PutBack() {
      zqbase::SetPorts(ports);
      zq::GetManager().UpdatePrinterMetrics();
    }
  } put_back{previous};
  zq::GetManager().UpdatePrinterMetrics();
  sheet.PrintSheet();
  return printer->PagesPrinted();
}

}  // namespace zqshot
