// The main of the widget tests: an offscreen application (unless the
// environment names another platform) with the Fusion style, a CJK-capable
// font, a fixed palette, the classic system colours, a fixed day-first locale and a clock
// fixed at FixedNow(). Exceptions caught by the event guard are recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <mutex>

#include "uikit/guard.h"
#include "uikit/locale.h"
#include "widget_testing.h"
#include "zqbase/graphics.h"

namespace widgettest {
namespace {
std::vector<std::string>& Reported() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

std::vector<std::string> TakeReportedExceptions() {
  std::vector<std::string> out;
  out.swap(Reported());
  return out;
}

}  // namespace widgettest

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // The style's own palette, not the desktop theme's.
  QApplication::setPalette(QApplication::style()->standardPalette());
  QFont font("WenQuanYi Micro Hei", 9);
  font.setStyleStrategy(QFont::NoAntialias);
  QApplication::setFont(font);
  QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
  zqbase::ResetSystemColors();
  uikit::LocaleInfo::Install(uikit::LocaleInfo::DayMonthYear());
  uikit::SetClockForTests([] { return widgettest::FixedNow(); });
  uikit::SetExceptionHook([](const std::string& m) { widgettest::Reported().push_back(m); });
  return RUN_ALL_TESTS();
}
