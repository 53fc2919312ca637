/*
 * Unit checks for uikit support code: WinTimer delivery, edit-mask translation to Qt input masks,
 * two-digit year expansion, and the fixed test clock and locale.
 */
#include <gtest/gtest.h>

#include <vector>

#include "uikit/editmask.h"
#include "uikit/guard.h"
#include "uikit/locale.h"
#include "uikit/timer.h"
#include "widget_testing.h"

namespace {

using namespace uikit;

TEST(WinTimer, TicksReachTheHandlerOnlyWhileSet) {
  std::vector<int> fired;
  // The handler records each timer id it receives, so the test can assert the order of delivery.
  WinTimer timer([&](int id) { fired.push_back(id); });
  // A tick for an id that was never set must not reach the handler.
  timer.Tick(0);
  EXPECT_TRUE(fired.empty());
  timer.Set(0, 50);
  timer.Set(3, 40);
  EXPECT_TRUE(timer.IsActive(0));
  EXPECT_EQ(timer.Interval(3), 40);
  timer.Tick(0);
  timer.Tick(3);
  timer.Kill(0);
  // After Kill the same tick is dropped, so only ids 0 and 3 arrive.
  timer.Tick(0);
  EXPECT_EQ(fired, (std::vector<int>{0, 3}));
  EXPECT_FALSE(timer.IsActive(0));
}

TEST(EditMask, LibraryMasksTranslateToQtInputMasks) {
  struct Case {
    const char* mask;
    const char* qt;
    bool keep;
  };
  // Each case lists the source mask, the expected Qt mask, and whether literals are kept.
  const Case cases[] = {
      {"000", "999;_", true},
      {"999", "000;_", true},
      {"!99/99/0000;1;_", "00/00/9999;_", true},
      {"LlAaCc#", "AaNnXx#;_", true},
      {">LL<ll<>L", ">AA<aa!A;_", true},
      {"00:00;0;*", "99:99;*", false},
      {"\\(000\\) 000-0000;0; ", "(999) 999-9999; ", false},
      {"0_0", "9 9;_", true},
      {"\\A0x", "\\A9\\x;_", true},
  };
  for (const auto& c : cases) {
    const TranslatedMask t = TranslateEditMask(c.mask);
    EXPECT_EQ(t.input_mask.toStdString(), c.qt) << c.mask;
    EXPECT_EQ(t.keep_literals, c.keep) << c.mask;
  }
  // The extra arguments replace the mask's '/' with '.'.
  EXPECT_EQ(TranslateEditMask("00/00", '.', ':').input_mask.toStdString(), "99.99;_");
}

TEST(Locale, TwoDigitYearsFallInAHundredYearWindow) {
  // With reference 2004 the window is 1954–2053; with 2099 it is 2049–2148.
  EXPECT_EQ(ExpandTwoDigitYear(4, 2004), 2004);
  EXPECT_EQ(ExpandTwoDigitYear(53, 2004), 2053);
  EXPECT_EQ(ExpandTwoDigitYear(54, 2004), 1954);
  EXPECT_EQ(ExpandTwoDigitYear(99, 2004), 1999);
  EXPECT_EQ(ExpandTwoDigitYear(48, 2099), 2148);
  EXPECT_EQ(ExpandTwoDigitYear(49, 2099), 2049);
}

TEST(Locale, TheTestClockAndLocaleAreFixed) {
  // Today() returns only the date part of the fixed test clock.
  EXPECT_EQ(Today(), zqbase::EncodeDate(2004, 6, 15));
  EXPECT_EQ(LocaleInfo::Current().first_day_of_week, 0);
  const LocaleInfo us = LocaleInfo::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(us.first_day_of_week, 6);
  // Both name lists are zero-based, so index 2 is the third month and index 0 is Sunday.
  EXPECT_EQ(us.long_month_names[2], "March");
  EXPECT_EQ(us.short_day_names[0], "Sun");
  EXPECT_EQ(us.am, "AM");
}

}  // namespace
