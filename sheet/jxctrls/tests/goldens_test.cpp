// The few pictures only pixels can check, compared with reviewed goldens in
// tests/goldens (UPDATE_GOLDENS=1 rewrites them). Text is kept out of most of
// them so font rendering cannot move a pixel; the calendar's month is the
// exception and carries the test font.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "jxctrls/calendar.h"
#include "jxctrls/colors.h"
#include "jxctrls/edits.h"
#include "jxctrls/flatlook.h"
#include "widget_testing.h"
#include "zqbase/format.h"

namespace {

using namespace jxctrls;

// Lays `widgets` out on a button-face strip, `gap` pixels apart.
QImage Strip(const std::vector<QWidget*>& widgets, int gap = 6) {
  int w = gap, h = 0;
  for (QWidget* x : widgets) {
    w += x->width() + gap;
    h = std::max(h, x->height());
  }
  QImage image(w, h + 2 * gap, QImage::Format_RGB32);
  image.fill(QColor(212, 208, 200));
  QPainter p(&image);
  int x = gap;
  for (QWidget* widget : widgets) {
    widget->ensurePolished();
    p.drawImage(QPoint(x, gap), widgettest::Grab(widget));
    x += widget->width() + gap;
  }
  return image;
}

QImage Stack(const std::vector<QImage>& rows) {
  int w = 0, h = 0;
  for (const QImage& r : rows) {
    w = std::max(w, r.width());
    h += r.height();
  }
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(212, 208, 200));
  QPainter p(&image);
  int y = 0;
  for (const QImage& r : rows) {
    p.drawImage(0, y, r);
    y += r.height();
  }
  return image;
}

TEST(Goldens, ColourBoxDefaultWithTheAutomaticBandAndWithASelectedCell) {
  TJXColorBox plain;
  TJXColorBox automatic;
  automatic.SetAutoText(" ");  // the band without glyphs: pixels only
  TJXColorBox selected;
  selected.OwnColors().SetIndex(45);
  const QImage image = Strip({&plain, &automatic, &selected});
  widgettest::SavePng(image, "golden-colour-box");
  EXPECT_TRUE(widgettest::MatchesGolden(image, JX_GOLDEN_DIR, "colour-box"));
}

// One row of edits without text: spinner, combo, extra, each normal, with a
// pressed part, and disabled.
QImage EditButtonsRow() {
  std::vector<std::unique_ptr<TJXEdit>> edits;
  std::vector<QWidget*> widgets;
  const TJXEditButton kinds[] = {TJXEditButton::ebSpinner, TJXEditButton::ebCombo,
                                 TJXEditButton::ebExtra};
  for (TJXEditButton kind : kinds) {
    for (int state = 0; state < 3; ++state) {
      auto edit = std::make_unique<TJXEdit>();
      edit->resize(46, 22);
      edit->SetEditButton(kind);
      edit->ensurePolished();
      if (state == 1) {
        // Hold the part down by the keyboard, as a user holding the key does.
        if (kind == TJXEditButton::ebSpinner)
          widgettest::Key(edit.get(), Qt::Key_Down, Qt::ShiftModifier);
        else
          SetFlatForcedHot(edit.get(), true);
      }
      if (state == 2) edit->setEnabled(false);
      widgets.push_back(edit.get());
      edits.push_back(std::move(edit));
    }
  }
  return Strip(widgets, 4);
}

TEST(Goldens, EditButtonsWithAndWithoutTheFlatLook) {
  const QImage plain = EditButtonsRow();
  InstallFlatLook();
  SetFlatAppActive(true);
  const QImage flat = EditButtonsRow();
  RemoveFlatLook();
  const QImage image = Stack({plain, flat});
  widgettest::SavePng(image, "golden-edit-buttons");
  EXPECT_TRUE(widgettest::MatchesGolden(image, JX_GOLDEN_DIR, "edit-buttons"));
}

TEST(Goldens, FlatLookStatesOfEditButtonComboAndList) {
  InstallFlatLook();
  SetFlatAppActive(true);
  std::vector<QImage> rows;
  for (int state = 0; state < 3; ++state) {  // not hot, hot, disabled
    QLineEdit edit;
    edit.resize(60, 22);
    QPushButton button;
    button.resize(60, 24);
    QComboBox combo;
    combo.resize(70, 22);
    QListWidget list;
    list.resize(60, 40);
    const std::vector<QWidget*> widgets = {&edit, &button, &combo, &list};
    for (QWidget* w : widgets) {
      w->ensurePolished();
      if (state == 1) SetFlatForcedHot(w, true);
      if (state == 2) w->setEnabled(false);
    }
    rows.push_back(Strip(widgets));
  }
  RemoveFlatLook();
  const QImage image = Stack(rows);
  widgettest::SavePng(image, "golden-flat-look");
  EXPECT_TRUE(widgettest::MatchesGolden(image, JX_GOLDEN_DIR, "flat-look"));
}

TEST(Goldens, CalendarMonthWithTodaySelectedRestAndBoldDays) {
  TJXCalendar cal;
  cal.SetDate(zqbase::EncodeDate(2004, 6, 9));  // today is 15 June 2004
  cal.OnGetMonthInfo = [](QWidget*, int, int month, uint32_t& info) {
    if (month == 6) info = (1u << 0) | (1u << 19);  // 1 and 20 June
    if (month == 7) info = 1u << 1;                 // 2 July, a rest day
  };
  const QImage image = Strip({&cal});
  widgettest::SavePng(image, "golden-calendar");
  EXPECT_TRUE(widgettest::MatchesGolden(image, JX_GOLDEN_DIR, "calendar"));
}

}  // namespace
