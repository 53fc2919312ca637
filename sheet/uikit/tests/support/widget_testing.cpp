/*
 * Helpers that drive widgets in tests by building Qt input events and delivering them at once,
 * plus picture grabbing and golden-image comparison. Press, Move, Release and DoubleClick send
 * synthetic mouse events straight to a widget through SendMouse, so window-level popup handling
 * never sees them; the Window* variants go through QTest on the top-level QWindow instead. Grab,
 * SavePng and MatchesGolden share the RGB32 format and the OutputDir folder.
 */
#include "widget_testing.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "zqbase/format.h"

#ifndef UIKIT_TEST_OUTPUT_DIR
#define UIKIT_TEST_OUTPUT_DIR "test-output"
#endif

namespace widgettest {
namespace {

// Local and window positions are both `pos`, and the global one comes from mapToGlobal. sendEvent
// delivers synchronously, so the widget has handled the event when this returns.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(pos);
  const QPointF global(widget->mapToGlobal(pos));
  QMouseEvent event(type, local, local, global, button, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// The sum of a date part and a time-of-day part, the same encoding the code under test uses for
// date-times.
double FixedNow() { return zqbase::EncodeDate(2004, 6, 15) + zqbase::EncodeTime(10, 30, 0, 0); }

void Press(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // After a press the button is held, so it goes in both the changing button and the held buttons.
  SendMouse(widget, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

void Move(QWidget* widget, QPoint pos, Qt::MouseButtons buttons) {
  // A move changes no button; `buttons` only reports what is held during a drag.
  SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void Release(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  // After a release nothing is held, so the held buttons are empty.
  SendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void DoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  // Follows the order Qt produces for a real double click: the double-click event replaces the
  // second press, and a release still follows it.
  Press(widget, pos, button);
  Release(widget, pos, button);
  SendMouse(widget, QEvent::MouseButtonDblClick, pos, button, button);
  Release(widget, pos, button);
}

void WindowPress(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  QWindow* window = widget->window()->windowHandle();
  // `pos` is mapped into the top-level window's coordinates, because QTest addresses the QWindow
  // rather than the widget.
  QTest::mousePress(window, button, Qt::NoModifier, widget->mapTo(widget->window(), pos));
}

void WindowRelease(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  QWindow* window = widget->window()->windowHandle();
  QTest::mouseRelease(window, button, Qt::NoModifier, widget->mapTo(widget->window(), pos));
}

void WindowClick(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  WindowPress(widget, pos, button);
  WindowRelease(widget, pos, button);
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &event);
}

void KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Sends only key presses, never releases. The key code is the upper-case character and the text is
// the character as given, so lower-case letters still insert lower case.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    int key = c.toUpper().unicode();
    if (c == u'.') key = Qt::Key_Period;
    Key(widget, key, Qt::NoModifier, QString(c));
  }
}

QImage Grab(QWidget* widget) {
  // RGB32 keeps every grab in the format MatchesGolden compares.
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string OutputDir() {
  const QString dir = QString::fromUtf8(UIKIT_TEST_OUTPUT_DIR);
  // Runs on every call; the result of mkpath is not checked.
  QDir().mkpath(dir);
  return dir.toStdString();
}

std::string SavePng(const QImage& image, const std::string& name) {
  const std::string path = OutputDir() + "/" + name + ".png";
  // The save result is ignored, and the path is returned either way.
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

void Wheel(QWidget* widget, QPoint pos, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF local(pos);
  const QPointF global(widget->mapToGlobal(pos));
  // The turn goes in the vertical angle delta, with no pixel delta, no scroll phase and no
  // inversion.
  QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

testing::AssertionResult MatchesGolden(const QImage& image, const std::string& golden_dir,
                                       const std::string& name, int tolerance, int allowed) {
  const QString golden_path = QString::fromStdString(golden_dir + "/" + name + ".png");
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  const char* update = std::getenv("UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the golden; that path returns without comparing anything.
  if (update && std::string(update) == "1") {
    QDir().mkpath(QString::fromStdString(golden_dir));
    if (!actual.save(golden_path, "PNG")) {
      return testing::AssertionFailure() << "cannot write " << golden_path.toStdString();
    }
    return testing::AssertionSuccess() << "rewrote " << golden_path.toStdString();
  }
  // A missing or unreadable file gives a null QImage, and converting it stays null.
  const QImage golden = QImage(golden_path).convertToFormat(QImage::Format_RGB32);
  if (golden.isNull()) {
    SavePng(actual, name + "-actual");
    return testing::AssertionFailure() << "no golden " << golden_path.toStdString()
                                       << " (run with UPDATE_GOLDENS=1 to write it)";
  }
  if (golden.size() != actual.size()) {
    SavePng(actual, name + "-actual");
    return testing::AssertionFailure()
           << name << ": size " << actual.width() << "x" << actual.height() << ", golden "
           << golden.width() << "x" << golden.height();
  }
  // The diff starts as a copy of the golden, and only the differing pixels are painted red.
  QImage diff = golden;
  int differing = 0;
  for (int y = 0; y < golden.height(); ++y) {
    for (int x = 0; x < golden.width(); ++x) {
      const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
      // The largest channel gap counts, not the sum. For example, actual (10,20,30) against golden
      // (12,20,25) gives d = 5, which differs at tolerance 4 but not at 5.
      const int d = std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)),
                              std::abs(qBlue(a) - qBlue(g))});
      if (d > tolerance) {
        ++differing;
        diff.setPixel(x, y, qRgb(255, 0, 0));
      }
    }
  }
  // A passing comparison writes no files.
  if (differing <= allowed) return testing::AssertionSuccess();
  SavePng(actual, name + "-actual");
  SavePng(diff, name + "-diff");
  return testing::AssertionFailure()
         << name << ": " << differing << " pixels differ (allowed " << allowed << "); see "
         << OutputDir() << "/" << name << "-diff.png";
}

}  // namespace widgettest
