// Scrolling a grid over a sheet of 10^6 filled cells: a page down, then one
// repaint of the full body pane (1280 x 800). It must stay well under one
// 60 Hz frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqgrid/grid.h"

namespace {

constexpr int32_t kSide = 1000;

// Built once and shared by every run; BeginUpdate and EndUpdate bracket the 10^6 SetText calls,
// and cell (c, r) holds r * 1000 + c, so (5, 2) reads 2005.
zqengine::TZQSheet& BigSheet() {
  static std::unique_ptr<zqengine::TZQSheet> sheet = [] {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    auto s = std::make_unique<zqengine::TZQSheet>();
    s->BeginUpdate();
    s->SetColCount(kSide);
    s->SetRowCount(kSide);
    for (int32_t r = 0; r < kSide; ++r) {
      for (int32_t c = 0; c < kSide; ++c) s->SetText(c, r, std::to_string(r * kSide + c));
    }
    s->EndUpdate();
    return s;
  }();
  return *sheet;
}

void BM_PageDownRepaint(benchmark::State& state) {
  zqgrid::TZQGrid grid;
  grid.resize(1280, 800);
  grid.SetSheet(&BigSheet());
  grid.show();
  // Lets the shown grid process its pending events before the pane size is read.
  QApplication::processEvents();
  zqgrid::TZQView* body = grid.Body();
  state.counters["pane_width"] = body->ClientSize().width();
  state.counters["pane_height"] = body->ClientSize().height();
  QImage image(body->ClientSize(), QImage::Format_RGB32);
  for (auto _ : state) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    body->NavigationKey(&key);
    // Once the current row reaches 900, it goes back to the top so later page downs still scroll.
    if (body->Current().y >= kSide - 100) body->SetCurrent({0, 0}, true, true);
    QPainter painter(&image);
    body->PaintTo(painter, QRect(QPoint(0, 0), body->ClientSize()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  grid.SetSheet(nullptr);
}
BENCHMARK(BM_PageDownRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller set a platform already; it must be set before QApplication, which
  // also must exist before any widget the benchmark creates.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
