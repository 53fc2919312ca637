// The flat look: edit boxes, push buttons, list boxes and combo boxes of the
// whole application draw a thin flat frame, and a 3-D frame only while "hot"
// (focused, under the mouse, forced hot by their owner, or holding a hot
// child) and only while the application is active.
//
// Each such widget keeps a 32-bit state word (the widget property "SMFLAT");
// the low 16 bits say why it is hot, bit 16 says it is, bits 19-24 are its
// class flags. The look is a proxy style plus an application event filter
// that keeps the words.
#pragma once

#include <QPointer>
#include <QProxyStyle>
#include <cstdint>

class QWidget;

namespace jxctrls {

// State word bits.
inline constexpr uint32_t kFlatFocused = 0x1;
inline constexpr uint32_t kFlatMouseInClient = 0x2;
inline constexpr uint32_t kFlatMouseOnFrame = 0x4;
inline constexpr uint32_t kFlatChildHot = 0x8;
inline constexpr uint32_t kFlatForcedHot = 0x100;
inline constexpr uint32_t kFlatHot = 0x10000;
inline constexpr uint32_t kFlatInitialised = 0x80000;
inline constexpr uint32_t kFlatContainer = 0x100000;
inline constexpr uint32_t kFlatNoParentNotice = 0x200000;
inline constexpr uint32_t kFlatRepaintFrameOnly = 0x400000;
inline constexpr uint32_t kFlatNoFrameRepaint = 0x800000;
inline constexpr uint32_t kFlatRepaintRing = 0x1000000;

// The window classes that take part.
enum class FlatClass { kNone, kEdit, kPushButton, kOtherButton, kListBox, kComboBox, kComboList };
FlatClass FlatClassOf(const QWidget* widget);
// The class flags (the answer to the class-flags query); 0 for list boxes.
uint32_t FlatClassFlags(FlatClass cls);

// One change of a state word: set and clear bits (low 16 bits each).
struct FlatChange {
  uint32_t old_word = 0;
  uint32_t new_word = 0;
  bool joins_list = false;   // low bits went from zero to non-zero
  bool leaves_list = false;  // and back
  bool track_client_leave = false;
  bool track_frame_leave = false;
  bool notify_parent = false;
  bool repaint_frame = false;
  bool repaint_client = false;  // the whole client area ...
  bool repaint_ring = false;    // ... or only the 3-pixel ring inside the edge
};
FlatChange ComputeFlatChange(uint32_t old_word, uint32_t set, uint32_t clear, bool app_active);

void InstallFlatLook();
void RemoveFlatLook();
bool FlatLookInstalled();

// The drop-button widths: the system's (the scroll-bar width) and the flat
// one (14, or the system's when smaller). DropButtonWidth is the flat one
// while the look is installed.
int FlatDropButtonWidth(int system_width);
void DropButtonWidths(int& system_width, int& flat_width);
int DropButtonWidth();

// The per-widget operations.
uint32_t FlatState(const QWidget* widget);
// Changes the word (initialising it first) and does what the change asks:
// list membership, parent notice, repaint.
void ChangeFlatState(QWidget* widget, uint32_t set, uint32_t clear);
bool IsFlatHot(const QWidget* widget);
// Forces the widget hot or not; returns whether it was forced before.
bool SetFlatForcedHot(QWidget* widget, bool forced);
// Whether the owner forces the widget hot.
bool FlatForcedHot(const QWidget* widget);
// A child's word changed: a container re-evaluates its "child hot" bit.
void FlatChildChanged(QWidget* parent);
// Whether the application counts as active for the look; tests switch it.
bool FlatAppActive();
void SetFlatAppActive(bool active);
// How many widgets hold a hot reason (the list of flat windows).
int FlatWindowCount();

// The proxy style that draws the flat frames.
class TJXFlatStyle : public QProxyStyle {
 public:
  explicit TJXFlatStyle(QStyle* base);
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;
};

// Draws the flat-look frame of a widget with a client edge into `rect`
// (two rings) and returns the inside.
QRect DrawFlatFrame(QPainter& painter, const QRect& rect, bool enabled, bool hot);

}  // namespace jxctrls
