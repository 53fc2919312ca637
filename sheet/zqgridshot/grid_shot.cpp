// zqgridshot: shows the sample sheet in the grid control - title bands, the
// merged heading, a selection, page breaks and a comment window joined to
// its cell - and writes what the window shows to a PNG image.
//   zqgridshot [--png FILE] [--scale PERCENT]
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "zqengine/cell.h"
#include "zqengine/cells.h"
#include "zqgrid/grid.h"
#include "zqrender/sample.h"

namespace {
constexpr char kUsage[] = "usage: zqgridshot [--png FILE] [--scale PERCENT]\n";
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QString png = QStringLiteral("zqgridshot.png");
  int scale = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--png" && has_value) {
      png = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--scale" && has_value) {
      scale = std::atoi(argv[++i]);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  try {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqengine::TZQSheet sheet;
    zqrender::BuildSampleSheet(sheet);
    // More lines at a large print scale, so pages end inside the picture.
    sheet.SetColCount(9);
    sheet.SetRowCount(24);
    sheet.SetPrintScale(300);
    zqgrid::TZQGrid grid;
    grid.resize(760, 460);
    grid.SetOptions(grid.Options() | zqgridport::OptionBit(zqgridport::oPageBreak));
    grid.SetSheet(&sheet);
    grid.SetScale(scale);
    grid.show();
    zqgrid::TZQView* body = grid.Body();
    body->SetCurrent({1, 3}, true, true);
    body->SetSelection({1, 3, 3, 5}, body->Current(), nullptr);
    // The comment of the remark cell, open beside it.
    QRect commented;
    if (body->CellsToPixels({4, 2, 5, 3}, commented, 0)) {
      const QPoint anchor(commented.right() + 1, commented.top());
      const zqengine::TZQCell* cell = sheet.Section(zqengine::sClient).GetCell({4, 2});
      auto* window = new QLabel(
          cell != nullptr ? QString::fromStdString(cell->GetHint()) : QString(), body->viewport());
      window->setFrameShape(QFrame::Box);
      window->setAutoFillBackground(true);
      window->setPalette(QPalette(QColor(255, 255, 225)));
      window->setGeometry(QRect(anchor + QPoint(14, 49), QSize(150, 60)));
      window->show();
      grid.SetCommentAnchor(anchor);
      grid.SetCommentRect(body, window->geometry().adjusted(3, 3, -3, -3));
    }
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(png).absolutePath());
    if (!grid.grab().save(png, "PNG")) {
      std::fprintf(stderr, "zqgridshot: cannot write %s\n", png.toLocal8Bit().constData());
      return 1;
    }
    std::printf("written: %s\n", png.toLocal8Bit().constData());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqgridshot: %s\n", e.what());
    return 1;
  }
  return 0;
}
