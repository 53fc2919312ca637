#include "test_shots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>

#include "uikitcmds/action.h"
#include "zqdesigners/cell_dialog.h"
#include "zqengine/range.h"
#include "zqgrid/grid.h"
#include "zqrender/render.h"
#include "zqsheetdesigner/sheet_designer.h"

namespace sheetdemo {

namespace {

// The polling interval and how long the program waits for a window.
constexpr int kTickMs = 50;
constexpr int kGiveUpTicks = 30000 / kTickMs;

// A shown top-level window the window system has put on the screen.
bool OnScreen(QWidget* window) {
  return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
         window->windowHandle()->isExposed();
}

}  // namespace

TestShots::TestShots(const QString& folder) : folder_(folder) {
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void TestShots::Start() {
  QDir().mkpath(folder_);
  timer_.start();
}

bool TestShots::Save(QWidget* window, const QString& name) {
  window->repaint();
  // What the window system shows; a window system that cannot read its
  // screen back (offscreen) gets the window's own rendering.
  QPixmap picture;
  if (QScreen* screen = window->screen(); screen != nullptr) {
    picture = screen->grabWindow(window->winId());
  }
  if (picture.isNull()) picture = window->grab();
  const QString path = QDir(folder_).filePath(name);
  if (!picture.save(path)) {
    Fail(QStringLiteral("cannot write %1").arg(path));
    return false;
  }
  std::fprintf(stderr, "sheetdemo: saved %s\n", qPrintable(path));
  return true;
}

void TestShots::Fail(const QString& error) {
  error_ = error;
  state_ = State::kFailed;
  timer_.stop();
  std::fprintf(stderr, "sheetdemo: screenshots failed: %s\n", qPrintable(error));
  // Close every modal window, innermost first, so the program ends.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    modal->hide();
    if (QApplication::activeModalWidget() == modal) break;
  }
}

void TestShots::Tick() {
  if (++ticks_ > kGiveUpTicks) {
    Fail(QStringLiteral("no window appeared in time"));
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  switch (state_) {
    case State::kWaitDesigner:
      if (!OnScreen(modal)) return;
      designer_ = modal;
      if (!Save(modal, QStringLiteral("sheetdemo.png"))) return;
      state_ = State::kWaitCellDesigner;
      ticks_ = 0;
      // Run the action outside this tick: it returns only when the cell
      // designer closes, and the ticks go on inside its loop meanwhile.
      QTimer::singleShot(0, this, [this] { OpenCellDesigner(); });
      return;
    case State::kWaitCellDesigner:
      if (modal == designer_ || !OnScreen(modal)) return;
      if (!Save(modal, QStringLiteral("cell-designer.png"))) return;
      state_ = State::kClosing;
      modal->close();
      return;
    case State::kClosing:
    case State::kDone:
    case State::kFailed:
      return;
  }
}

void TestShots::OpenCellDesigner() {
  auto* designer = dynamic_cast<zqsheetdesigner::TZQSheetDesigner*>(designer_.data());
  if (designer == nullptr || designer->Grid() == nullptr) {
    Fail(QStringLiteral("the designer went away"));
    return;
  }
  // Through the designer's own command where this build provides it, else
  // the designer's fallback on the grid's selection.
  uikitcmds::TCustomAction* format = designer->Action(QStringLiteral("ZQFormatCells"));
  designer->Grid()->setFocus();
  if (format != nullptr) format->Update();
  if (format != nullptr && format->Enabled()) {
    format->Execute();
  } else if (zqengine::TZQProRange* selection = designer->Grid()->GridSelection()) {
    zqdesigners::ShowCellDesigner(selection);
  }
  if (state_ != State::kClosing) {
    Fail(QStringLiteral("the cell designer did not show"));
    return;
  }
  if (!SavePrintedSheet(*designer)) return;
  state_ = State::kDone;
  timer_.stop();
  designer->close();
}

bool TestShots::SavePrintedSheet(zqsheetdesigner::TZQSheetDesigner& designer) {
  uikitcmds::TCustomAction* preview = designer.Action(QStringLiteral("AFPrintPreview"));
  uikitcmds::TCustomAction* zoom = designer.Action(QStringLiteral("APZoom"));
  uikitcmds::TCustomAction* close = designer.Action(QStringLiteral("APClose"));
  if (preview == nullptr || zoom == nullptr || close == nullptr || designer.Sheet() == nullptr) {
    Fail(QStringLiteral("the designer has no print preview"));
    return false;
  }
  preview->Execute();
  QApplication::processEvents();
  bool saved = Save(&designer, QStringLiteral("print-preview.png"));
  // Then at full size, as the preview's zoom command shows it.
  if (saved) {
    zoom->Execute();
    QApplication::processEvents();
    saved = Save(&designer, QStringLiteral("print-preview-100.png"));
  }
  close->Execute();
  if (!saved) return false;
  // The sheet printed as the print command prints it, onto a PDF file.
  const QString pdf = QDir(folder_).filePath(QStringLiteral("sheet.pdf"));
  if (zqrender::PrintToPdf(*designer.Sheet(), pdf) < 1) {
    Fail(QStringLiteral("cannot print to %1").arg(pdf));
    return false;
  }
  std::fprintf(stderr, "sheetdemo: saved %s\n", qPrintable(pdf));
  return true;
}

}  // namespace sheetdemo
