// Painting one screen (50 x 30 cells) of a sheet of 10^6 filled cells into
// a 96-dpi image, as a grid pane repaints after scrolling: it must stay well
// under one 60 Hz frame (16 ms).
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zqengine/cells.h"
#include "zqengine/painter.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"
#include "zqqt/qt_canvas.h"

namespace {

// Each cell's text is its row-major index, r * kSide + c, so column 3 of row 2 reads "2003" and
// the painted block from (500, 500) starts at "500500".
constexpr int32_t kSide = 1000;  // 1000 x 1000 cells

zqengine::TZQSheet& BigSheet() {
  // The sheet is built once, on the first call, by this function-local static; every benchmark in
  // the file paints the same sheet, and the untimed setup of the first benchmark to run pays for
  // the million SetText calls.
  static std::unique_ptr<zqengine::TZQSheet> sheet = [] {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    auto s = std::make_unique<zqengine::TZQSheet>();
    // The fill and all the formatting below run between BeginUpdate and EndUpdate, so the sheet is
    // handed out only after EndUpdate.
    s->BeginUpdate();
    s->SetColCount(kSide);
    s->SetRowCount(kSide);
    for (int32_t r = 0; r < kSide; ++r) {
      for (int32_t c = 0; c < kSide; ++c) s->SetText(c, r, std::to_string(r * kSide + c));
    }
    // Some colour, lines and merged areas on the painted screen.
    zqengine::TZQSection& body = s->Section(zqengine::sClient);
    // Rectangles end before their right and bottom, as in FullScreenBlock: this colours 20 columns
    // by 10 rows, and the lines below cover exactly the 50 x 30 block that BM_PaintOneScreen
    // paints.
    zqengine::TZQSectionRange(body, {500, 500, 520, 510}).SetColor(zqbase::clYellow);
    zqengine::TZQSectionRange(body, {500, 500, 550, 530})
        .SetLines(0x3F, zqengine::MakeLine(zqbase::clBlack, 1));
    // With r = 502, 508, 514, 520 and 526, this makes five merged areas of three columns by two
    // rows each, the last ending at row 528, all inside the painted block.
    for (int32_t r = 502; r < 530; r += 6) body.Merge({505, r, 508, r + 2});
    s->EndUpdate();
    return s;
  }();
  return *sheet;
}

// The request that paints `block` onto a surface of width x height pixels.
zqengine::PaintRequest ScreenRequest(zqengine::TZQSection& body, zqbase::Canvas& canvas,
                                     const zqengine::TZeroSList& cols,
                                     const zqengine::TZeroSList& rows, const zqbase::Rect& block,
                                     int32_t width = 1920, int32_t height = 1080) {
  zqengine::PaintRequest r;
  r.canvas = &canvas;
  r.col_sizes = &cols;
  r.row_sizes = &rows;
  r.first_col = block.left;
  r.first_row = block.top;
  r.last_col = block.right;
  r.last_row = block.bottom;
  r.x1 = width;
  r.y1 = height;
  // The areas are worked out again on every call, so in the loops below finding them is part of
  // the timed work, not only the drawing.
  r.areas = zqengine::AreasForBlock(body, block, cols, rows, 0, 0);
  return r;
}

void BM_PaintOneScreen(benchmark::State& state) {
  zqengine::TZQSheet& sheet = BigSheet();
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  const zqengine::TZeroSList& cols = sheet.SizeListOf(zqengine::sCols, zqengine::kBodyPart);
  const zqengine::TZeroSList& rows = sheet.SizeListOf(zqengine::sRows, zqengine::kBodyPart);
  const zqbase::Rect block{500, 500, 550, 530};
  // Pixel size of the block: the summed sizes up to its end minus those before its start; the
  // image gets exactly this size, so nothing is drawn beyond it.
  const int32_t width = static_cast<int32_t>(cols.Sum(block.right) - cols.Sum(block.left));
  const int32_t height = static_cast<int32_t>(rows.Sum(block.bottom) - rows.Sum(block.top));
  QImage image(width, height, QImage::Format_RGB32);
  for (auto _ : state) {
    // Each iteration starts from a white image and a fresh QPainter, so every pass paints the same
    // pixels from scratch.
    image.fill(Qt::white);
    QPainter painter(&image);
    zqqt::QtCanvas canvas(painter);
    zqengine::PaintRequest r = ScreenRequest(body, canvas, cols, rows, block, width, height);
    zqengine::PaintSector(body, r);
    // The painter is ended before the image's bits are read, so all drawing has reached the image.
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMillisecond);

// The cells from (500, 500) that fill a 1920 x 1080 screen.
zqbase::Rect FullScreenBlock(const zqengine::TZeroSList& cols, const zqengine::TZeroSList& rows) {
  zqbase::Rect block{500, 500, 500, 500};
  // Adds column widths until they reach 1920, leaving right one past the last column added; if
  // every column were 64 px wide, 30 columns give exactly 1920 and right becomes 530. The last
  // column may reach past the screen's edge.
  for (int64_t w = 0; w < 1920; ++block.right) w += cols.Get(block.right);
  for (int64_t h = 0; h < 1080; ++block.bottom) h += rows.Get(block.bottom);
  return block;
}

// A whole 1920 x 1080 screen through the sector painter.
void BM_PaintFullScreen(benchmark::State& state) {
  zqengine::TZQSheet& sheet = BigSheet();
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  const zqengine::TZeroSList& cols = sheet.SizeListOf(zqengine::sCols, zqengine::kBodyPart);
  const zqengine::TZeroSList& rows = sheet.SizeListOf(zqengine::sRows, zqengine::kBodyPart);
  const zqbase::Rect block = FullScreenBlock(cols, rows);
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    zqqt::QtCanvas canvas(painter);
    zqengine::PaintRequest request = ScreenRequest(body, canvas, cols, rows, block);
    zqengine::PaintSector(body, request);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  // Reports the cell count once, from the block's width times its height, alongside the time.
  state.counters["cells"] = static_cast<double>(block.Width()) * block.Height();
}
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond);

// The floor: the same texts at the same places, drawn straight with QPainter
// in the font the sector painter ends up with, one pen for all.
void BM_QtTextsFullScreen(benchmark::State& state) {
  zqengine::TZQSheet& sheet = BigSheet();
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  const zqengine::TZeroSList& cols = sheet.SizeListOf(zqengine::sCols, zqengine::kBodyPart);
  const zqengine::TZeroSList& rows = sheet.SizeListOf(zqengine::sRows, zqengine::kBodyPart);
  const zqbase::Rect block = FullScreenBlock(cols, rows);
  QImage image(1920, 1080, QImage::Format_RGB32);
  QFont font;
  {
    // One untimed pass through the sector painter, so the font it leaves on the QPainter can be
    // copied; the inner scope ends that painter before the image is painted again.
    QPainter painter(&image);
    zqqt::QtCanvas canvas(painter);
    zqengine::PaintRequest request = ScreenRequest(body, canvas, cols, rows, block);
    zqengine::PaintSector(body, request);
    font = painter.font();
  }
  // Metrics are taken against the image so the ascent matches the image's resolution.
  const QFontMetrics metrics(font, &image);
  // All texts are built before timing starts, in the same row-major order in which the loop below
  // reads them through i.
  std::vector<std::string> texts;
  for (int32_t r = block.top; r < block.bottom; ++r) {
    for (int32_t c = block.left; c < block.right; ++c) {
      texts.push_back(std::to_string(r * kSide + c));
    }
  }
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    size_t i = 0;
    int y = 0;
    for (int32_t r = block.top; r < block.bottom; ++r) {
      int x = 0;
      for (int32_t c = block.left; c < block.right; ++c) {
        const std::string& text = texts[i++];
        // Each text is drawn 2 px in from its cell's top-left corner, with the baseline one ascent
        // below that; x and y then advance by the column's width and the row's height.
        painter.drawText(QPoint(x + 2, y + 2 + metrics.ascent()),
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        x += cols.Get(c);
      }
      y += rows.Get(r);
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["cells"] = static_cast<double>(block.Width()) * block.Height();
}
BENCHMARK(BM_QtTextsFullScreen)->Unit(benchmark::kMillisecond);

// The engine's share: the same screen onto a canvas that draws nothing.
class NullCanvas : public zqbase::Canvas {
 public:
  void FillRect(const zqbase::Rect&) override {}
  void FrameRect(const zqbase::Rect&) override {}
  void Rectangle(const zqbase::Rect&) override {}
  void MoveTo(zqbase::Point) override {}
  void LineTo(zqbase::Point) override {}
  void PolyPolyline(const std::vector<std::vector<zqbase::Point>>&) override {}
  void Polygon(const std::vector<zqbase::Point>&) override {}
  // Returns the rectangle's height as the height of the text drawn, and TextExtent below returns
  // an empty size, so nothing is measured or drawn.
  int32_t DrawText(std::string_view, zqbase::Rect& r, uint32_t) override { return r.Height(); }
  zqbase::Size TextExtent(std::string_view) override { return {}; }
  void DrawEdge(const zqbase::Rect&, uint32_t, uint32_t) override {}
  void DrawFocusRect(const zqbase::Rect&) override {}
  void InvertRect(const zqbase::Rect&) override {}
  void DrawCheckBox(const zqbase::Rect&, bool) override {}
  void Save() override {}
  void Restore() override {}
  void IntersectClip(const zqbase::Rect&) override {}
  void ExcludeClip(const zqbase::Rect&) override {}
  void ResetClip() override {}
  void OffsetOrigin(int32_t, int32_t) override {}
};

void BM_PaintOneScreenEngineOnly(benchmark::State& state) {
  zqengine::TZQSheet& sheet = BigSheet();
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  const zqengine::TZeroSList& cols = sheet.SizeListOf(zqengine::sCols, zqengine::kBodyPart);
  const zqengine::TZeroSList& rows = sheet.SizeListOf(zqengine::sRows, zqengine::kBodyPart);
  const zqbase::Rect block{500, 500, 550, 530};
  NullCanvas canvas;
  for (auto _ : state) {
    // No image and no QPainter here: what is left is building the request, areas included, and the
    // engine's walk over the block.
    zqengine::PaintRequest r = ScreenRequest(body, canvas, cols, rows, block, 3000, 450);
    zqengine::PaintSector(body, r);
  }
}
BENCHMARK(BM_PaintOneScreenEngineOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a QT_QPA_PLATFORM already set in the environment; otherwise the
  // offscreen platform lets the run work without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The QGuiApplication must exist before any QFont, QFontMetrics or QPainter on an image is used,
  // and it may take Qt's own options out of argc and argv before the benchmark library parses
  // them.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
