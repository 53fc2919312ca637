/*
 * Gives standard controls a flat look that turns "hot" while they are hovered, focused or forced.
 * An application-wide event filter turns polish, focus, hover and enable events into changes of a
 * per-widget state word kept in a dynamic property. ComputeFlatChange works out the new word and
 * what must follow it; ChangeFlatState stores it, keeps the list of widgets with any low state bit
 * set, tells a container parent and asks for a repaint. TJXFlatStyle, installed over the previous
 * application style, reads the word when painting edits, push buttons, combo boxes and list
 * frames. InstallFlatLook needs an existing QApplication, and RemoveFlatLook restores the saved
 * style by name.
 */
#include "jxctrls/flatlook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHoverEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "uikit/guard.h"
#include "zqqt/edges.h"

namespace jxctrls {
namespace {

using namespace zqqt;
using zqbase::kBorderRect;

// Name of the dynamic property that holds each widget's state word; FlatState reads 0 where it was
// never set.
const char* const kStateProperty = "SMFLAT";
// Only these state bits can be changed by set and clear; every bit above them is written by
// InitWord alone.
constexpr uint32_t kLowBits = 0xFFFF;
constexpr int kFrameBand = 2;  // the client edge: mouse there is "on the frame"

// Watches every object in the application; it only updates state words and never consumes an
// event.
class FlatFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Process-wide state of the flat look, reached only through G().
struct Globals {
  bool installed = false;
  // Starts true and is reread on install; while false no word can get kFlatHot.
  bool app_active = true;
  QString saved_style;
  FlatFilter* filter = nullptr;
  QMetaObject::Connection app_state;
  // Widgets whose word has some low bit set; guarded pointers turn null when a widget is
  // destroyed, and DropFromList purges such entries.
  std::vector<QPointer<QWidget>> list;
};

Globals& G() {
  static Globals g;
  return g;
}

void StoreWord(QWidget* w, uint32_t word) {
  w->setProperty(kStateProperty, QVariant::fromValue(word));
}

// Fetches the class flags once; false for widgets that keep no word.
bool InitWord(QWidget* w) {
  uint32_t word = FlatState(w);
  if (word & kFlatInitialised) return true;
  const FlatClass cls = FlatClassOf(w);
  // List boxes and unknown classes return false, so ChangeFlatState and FlatChildChanged ignore
  // them; drawControl draws list frames as if hot instead.
  if (cls == FlatClass::kNone || cls == FlatClass::kListBox) return false;
  word |= FlatClassFlags(cls) | kFlatInitialised;
  StoreWord(w, word);
  // Without WA_Hover Qt sends no HoverEnter, HoverMove or HoverLeave, which the filter needs for
  // the mouse bits.
  w->setAttribute(Qt::WA_Hover, true);
  return true;
}

// With a 100x20 widget the inner rect spans x 2..97 and y 2..17, so (1, 10) is on the frame and
// (50, 10) is in the client.
bool InFrameBand(const QWidget* w, QPoint p) {
  const QLineEdit* edit = qobject_cast<const QLineEdit*>(w);
  // A frameless line edit has no border to hover, so the mouse counts as in the client everywhere.
  if (edit && !edit->hasFrame()) return false;
  const QRect inner = w->rect().adjusted(kFrameBand, kFrameBand, -kFrameBand, -kFrameBand);
  return w->rect().contains(p) && !inner.contains(p);
}

bool FlatFilter::eventFilter(QObject* watched, QEvent* event) {
  // Objects that are not widgets pass through untouched.
  if (!watched->isWidgetType()) return false;
  QWidget* w = static_cast<QWidget*>(watched);
  uikit::Guarded([&] {
    switch (event->type()) {
      case QEvent::Polish:
        // Polish comes before the widget is shown, so the word and WA_Hover are in place before
        // any hover event arrives.
        InitWord(w);
        break;
      case QEvent::FocusIn:
        ChangeFlatState(w, kFlatFocused, 0);
        break;
      case QEvent::FocusOut:
        ChangeFlatState(w, 0, kFlatFocused);
        break;
      case QEvent::HoverEnter:
      case QEvent::HoverMove: {
        const QPoint p = static_cast<QHoverEvent*>(event)->position().toPoint();
        // The two mouse bits exclude each other: moving from the band into the client swaps them,
        // so the word changes and the parent hears of it.
        if (InFrameBand(w, p))
          ChangeFlatState(w, kFlatMouseOnFrame, kFlatMouseInClient);
        else
          ChangeFlatState(w, kFlatMouseInClient, kFlatMouseOnFrame);
        break;
      }
      case QEvent::HoverLeave:
        // Clears both mouse bits at once, whichever one the last move set.
        ChangeFlatState(w, 0, kFlatMouseInClient | kFlatMouseOnFrame);
        break;
      case QEvent::EnabledChange:
        // Only widgets with a word are repainted, since only they get the flat painting.
        if (FlatState(w) & kFlatInitialised) w->update();
        break;
      default:
        break;
    }
  });
  // Always false, so the watched widget still receives every event.
  return false;
}

// Removes w and every entry whose widget is gone; with w null it only purges the gone entries.
void DropFromList(QWidget* w) {
  auto& list = G().list;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; }),
             list.end());
}

}  // namespace

// Order matters: a checkable QPushButton is grouped with check and radio boxes, and a QListView
// counts as a combo's drop list only when its window is a QComboBoxPrivateContainer other than
// itself.
FlatClass FlatClassOf(const QWidget* w) {
  if (!w) return FlatClass::kNone;
  if (qobject_cast<const QLineEdit*>(w)) return FlatClass::kEdit;
  if (qobject_cast<const QComboBox*>(w)) return FlatClass::kComboBox;
  if (const auto* b = qobject_cast<const QPushButton*>(w)) {
    return b->isCheckable() ? FlatClass::kOtherButton : FlatClass::kPushButton;
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    return FlatClass::kOtherButton;
  }
  if (qobject_cast<const QListView*>(w)) {
    const QWidget* top = w->window();
    if (top != w && top->inherits("QComboBoxPrivateContainer")) return FlatClass::kComboList;
    return FlatClass::kListBox;
  }
  return FlatClass::kNone;
}

// Every mask returned here lies above kLowBits, so later state changes never clear it.
uint32_t FlatClassFlags(FlatClass cls) {
  switch (cls) {
    case FlatClass::kEdit:
    case FlatClass::kComboList:
      return 0x400000;
    case FlatClass::kPushButton:
      return 0x1800000;
    case FlatClass::kOtherButton:
      return 0xC00000;
    case FlatClass::kComboBox:
      return 0x900000;
    default:
      return 0;
  }
}

// Touches no widget; ChangeFlatState acts on the flags returned here.
FlatChange ComputeFlatChange(uint32_t old_word, uint32_t set, uint32_t clear, bool app_active) {
  FlatChange c;
  c.old_word = old_word;
  // set and clear are cut to the low bits, with clear applied before set, so a bit named in both
  // ends up set; kFlatHot is dropped here and then computed again.
  uint32_t word = ((old_word & ~(clear & kLowBits)) | (set & kLowBits)) & ~kFlatHot;
  // Hot needs an active app and some low bit; when the app turns inactive, SetFlatAppActive
  // recomputes each listed word, which loses kFlatHot but keeps its low bits.
  if (app_active && (word & kLowBits)) word |= kFlatHot;
  c.new_word = word;
  const bool was_any = (old_word & kLowBits) != 0;
  const bool is_any = (word & kLowBits) != 0;
  // A widget joins the list when its low bits go from none to some, and leaves it on the way back.
  c.joins_list = !was_any && is_any;
  c.leaves_list = was_any && !is_any;
  c.track_client_leave = (word & ~old_word & kFlatMouseInClient) != 0;
  c.track_frame_leave = (word & ~old_word & kFlatMouseOnFrame) != 0;
  // Any change, even one in kFlatHot alone, goes to the parent unless the word opts out.
  c.notify_parent = word != old_word && !(word & kFlatNoParentNotice);
  // Repaints are asked for only when hotness flips; the ring or client repaint is skipped when the
  // word asks for the frame only.
  if ((word ^ old_word) & kFlatHot) {
    c.repaint_frame = !(word & kFlatNoFrameRepaint);
    if (!(word & kFlatRepaintFrameOnly)) {
      c.repaint_ring = (word & kFlatRepaintRing) != 0;
      c.repaint_client = !c.repaint_ring;
    }
  }
  return c;
}

void InstallFlatLook() {
  Globals& g = G();
  // Second calls, and calls made before the QApplication exists, do nothing.
  if (g.installed || !qApp) return;
  g.saved_style = QApplication::style()->name();
  // The wrapped base is a fresh instance of the style in use, created from its saved name.
  QApplication::setStyle(new TJXFlatStyle(QStyleFactory::create(g.saved_style)));
  g.filter = new FlatFilter;
  qApp->installEventFilter(g.filter);
  g.app_state = QObject::connect(
      qApp, &QGuiApplication::applicationStateChanged, g.filter, [](Qt::ApplicationState state) {
        uikit::Guarded([&] { SetFlatAppActive(state == Qt::ApplicationActive); });
      });
  // Reads the current state, because no change signal has arrived yet.
  g.app_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  g.installed = true;
}

void RemoveFlatLook() {
  Globals& g = G();
  if (!g.installed) return;
  QObject::disconnect(g.app_state);
  qApp->removeEventFilter(g.filter);
  delete g.filter;
  g.filter = nullptr;
  // The words stay in the widgets' properties; ChangeFlatState ignores them until the look is
  // installed again.
  g.list.clear();
  QApplication::setStyle(QStyleFactory::create(g.saved_style));
  g.installed = false;
}

bool FlatLookInstalled() { return G().installed; }

// A system width of 16 gives 14; one of 12 stays 12.
int FlatDropButtonWidth(int system_width) { return std::min(14, system_width); }

void DropButtonWidths(int& system_width, int& flat_width) {
  // Falls back to 16 when there is no application style.
  system_width =
      QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
  flat_width = FlatDropButtonWidth(system_width);
}

int DropButtonWidth() {
  int system_width = 0, flat_width = 0;
  DropButtonWidths(system_width, flat_width);
  // The narrower flat width applies only while the look is installed.
  return FlatLookInstalled() ? flat_width : system_width;
}

uint32_t FlatState(const QWidget* w) {
  if (!w) return 0;
  return w->property(kStateProperty).toUInt();
}

void ChangeFlatState(QWidget* w, uint32_t set, uint32_t clear) {
  // Does nothing unless the look is installed and w is of a kind that keeps a word.
  if (!w || !FlatLookInstalled() || !InitWord(w)) return;
  // The word is read after InitWord, so the class flags are already in it.
  const FlatChange c = ComputeFlatChange(FlatState(w), set, clear, G().app_active);
  StoreWord(w, c.new_word);
  if (c.joins_list) G().list.emplace_back(w);
  if (c.leaves_list) DropFromList(w);
  // Leave notices need nothing here: Qt sends HoverLeave to every hovered widget.
  if (c.notify_parent && w->parentWidget()) FlatChildChanged(w->parentWidget());
  // One update() covers the frame, client and ring repaints alike.
  if (c.repaint_frame || c.repaint_client || c.repaint_ring) w->update();
}

bool IsFlatHot(const QWidget* w) { return (FlatState(w) & kFlatHot) != 0; }

bool SetFlatForcedHot(QWidget* w, bool forced) {
  // Returns the earlier forced state; where ChangeFlatState does nothing, the bit stays clear.
  const bool before = (FlatState(w) & kFlatForcedHot) != 0;
  ChangeFlatState(w, forced ? kFlatForcedHot : 0, forced ? 0 : kFlatForcedHot);
  return before;
}

bool FlatForcedHot(const QWidget* w) { return (FlatState(w) & kFlatForcedHot) != 0; }

void FlatChildChanged(QWidget* parent) {
  // Only containers track their children; the result goes back through ChangeFlatState, which may
  // notify the grandparent, and the climb stops at the first word that does not change.
  if (!parent || !FlatLookInstalled() || !InitWord(parent)) return;
  if (!(FlatState(parent) & kFlatContainer)) return;
  bool hot = false;
  for (QObject* o : parent->children()) {
    if (!o->isWidgetType()) continue;
    QWidget* child = static_cast<QWidget*>(o);
    // Hidden or disabled hot children do not make the container hot.
    if (child->isVisibleTo(parent) && child->isEnabled() && IsFlatHot(child)) {
      hot = true;
      break;
    }
  }
  ChangeFlatState(parent, hot ? kFlatChildHot : 0, hot ? 0 : kFlatChildHot);
}

bool FlatAppActive() { return G().app_active; }

void SetFlatAppActive(bool active) {
  Globals& g = G();
  if (g.app_active == active) return;
  g.app_active = active;
  // Copied because ChangeFlatState may add to g.list or drop from it while the loop walks it.
  const auto list = g.list;  // changing a word may change the list
  for (const QPointer<QWidget>& w : list) {
    // An empty set and clear recompute kFlatHot under the new app activity.
    if (w) ChangeFlatState(w, 0, 0);
  }
}

int FlatWindowCount() {
  // Purges the entries of destroyed widgets before counting.
  DropFromList(nullptr);
  return static_cast<int>(G().list.size());
}

// Enabled: the outer edge is sunken when hot and flat raised when cold, then a flat raised inner
// edge follows; disabled: flat raised, then mono sunken. r goes to DrawEdge with kBorderAdjust,
// and what is left of it is returned as the area inside the edges.
QRect DrawFlatFrame(QPainter& p, const QRect& rect, bool enabled, bool hot) {
  QRect r = rect;
  if (enabled) {
    if (hot)
      DrawEdge(p, r, zqbase::kEdgeSunkenOuter, kBorderRect | kBorderAdjust);
    else
      DrawEdge(p, r, zqbase::kEdgeRaisedInner, kBorderRect | kBorderFlat | kBorderAdjust);
    DrawEdge(p, r, zqbase::kEdgeRaisedInner, kBorderRect | kBorderFlat | kBorderAdjust);
  } else {
    DrawEdge(p, r, zqbase::kEdgeRaisedInner, kBorderRect | kBorderFlat | kBorderAdjust);
    DrawEdge(p, r, zqbase::kEdgeSunkenInner, kBorderRect | kBorderMono | kBorderAdjust);
  }
  return r;
}

TJXFlatStyle::TJXFlatStyle(QStyle* base) : QProxyStyle(base) {}

namespace {

// The style paints flat only for widgets whose word was initialised, so classes that InitWord
// rejects keep the base look.
bool Keeps(const QWidget* w) { return w && (FlatState(w) & kFlatInitialised); }

// The background of a control with a word: its own colour while enabled,
// the button face while disabled (from the moment it is created disabled).
QBrush FlatBackground(const QStyleOption* option) {
  if (option->state & QStyle::State_Enabled)
    return option->palette.brush(QPalette::Active, QPalette::Base);
  return ToQColor(zqbase::clBtnFace);
}

}  // namespace

void TJXFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  const bool enabled = option->state & State_Enabled;
  // Only framed edits are drawn flat; an edit with lineWidth 0 falls through to the base style.
  if (element == PE_PanelLineEdit && Keeps(widget)) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (frame && frame->lineWidth > 0) {
      painter->fillRect(option->rect, FlatBackground(option));
      DrawFlatFrame(*painter, option->rect, enabled, IsFlatHot(widget));
      return;
    }
  }
  // The frame was already drawn with the panel, so the separate frame primitive draws nothing.
  if (element == PE_FrameLineEdit && Keeps(widget)) return;
  if (element == PE_PanelButtonCommand && Keeps(widget) &&
      FlatClassOf(widget) == FlatClass::kPushButton && !(enabled && IsFlatHot(widget))) {
    QRect r = option->rect;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (button && (button->features & QStyleOptionButton::DefaultButton)) {
      // A default button gets an extra mono outer edge, which moves the following edges inward.
      DrawEdge(*painter, r, zqbase::kEdgeSunkenOuter, kBorderRect | kBorderMono | kBorderAdjust);
    }
    DrawEdge(*painter, r, zqbase::kEdgeRaisedInner, kBorderRect | kBorderAdjust);
    DrawEdge(*painter, r, zqbase::kEdgeRaisedInner, kBorderRect | kBorderFlat | kBorderAdjust);
    painter->fillRect(r, ToQColor(zqbase::clBtnFace));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TJXFlatStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  // List boxes never keep a word, so their class is asked for directly instead of through Keeps.
  if (element == CE_ShapedFrame && FlatClassOf(widget) == FlatClass::kListBox) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (frame && frame->frameShape != QFrame::NoFrame) {
      // List boxes keep no word: the outer edge is always sunken.
      DrawFlatFrame(*painter, option->rect, option->state & State_Enabled, true);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void TJXFlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
  const auto* combo_option = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  if (control != CC_ComboBox || !combo_option || !Keeps(widget)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const bool enabled = option->state & State_Enabled;
  const bool hot = IsFlatHot(widget);
  painter->fillRect(option->rect, FlatBackground(option));
  const QRect inner = DrawFlatFrame(*painter, option->rect, enabled, hot);
  int system_width = 0, flat_width = 0;
  DropButtonWidths(system_width, flat_width);
  const int right = inner.x() + inner.width();
  // An inner rect starting at x 2 with width 96 gives right 98, so a 14-pixel button spans x
  // 84..97.
  QRect button(right - flat_width, inner.y(), flat_width, inner.height());
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  const bool dropped = combo && combo->view() && combo->view()->isVisible();
  if (enabled && hot) {
    DrawFrameControl(*painter, button, kFrameScroll,
                     kScrollComboBox | kFrameFlat | (dropped ? kFramePushed : 0));
    DrawEdge(*painter, button, dropped ? zqbase::kEdgeSunkenOuter : zqbase::kEdgeRaisedInner,
             kBorderRect);
  } else {
    painter->fillRect(button, ToQColor(zqbase::clBtnFace));
    // The cold glyph is inset 1 pixel, and 2 pixels when disabled.
    const int shrink = enabled ? 1 : 2;
    DrawFrameControl(*painter, button.adjusted(shrink, shrink, -shrink, -shrink), kFrameScroll,
                     kScrollComboBox | kFrameFlat | (enabled ? 0 : kFrameInactive));
  }
  // The strip between the system and flat widths, e.g. 2 pixels for 16 and 14, is filled because
  // the edit field reserves the full system width.
  if (system_width > flat_width) {
    painter->fillRect(
        QRect(right - system_width, inner.y(), system_width - flat_width, inner.height()),
        ToQColor(enabled ? zqbase::clBtnHighlight : zqbase::clBtnFace));
  }
}

QRect TJXFlatStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl sub, const QWidget* widget) const {
  if (control == CC_ComboBox && Keeps(widget)) {
    const QRect inner = option->rect.adjusted(2, 2, -2, -2);
    int system_width = 0, flat_width = 0;
    DropButtonWidths(system_width, flat_width);
    if (sub == SC_ComboBoxArrow) {
      // For a combo at x 0 with width 100, inner spans 2..97, so with a flat width of 14 the arrow
      // spans x 84..97.
      return QRect(inner.right() + 1 - flat_width, inner.y(), flat_width, inner.height());
    }
    // The edit field keeps a 1-pixel left gap and leaves the full system width free at the right,
    // e.g. x 3..81 for a system width of 16.
    if (sub == SC_ComboBoxEditField) return inner.adjusted(1, 0, -system_width, 0);
  }
  return QProxyStyle::subControlRect(control, option, sub, widget);
}

}  // namespace jxctrls
