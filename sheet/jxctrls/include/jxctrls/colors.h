// The 56-colour palette (TJXColors), the auto-repeat pacing shared by the
// spin buttons, and the colour grid controls.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "uikit/control.h"
#include "zqbase/graphics.h"

namespace jxctrls {

inline int IMin(int a, int b) { return a < b ? a : b; }
inline int IMax(int a, int b) { return a > b ? a : b; }

// Called on each 50 ms tick with the caller's counter (incremented here):
// up to 19 it fires on multiples of 5; from 20 up to the limit (50 when
// fast, 200 otherwise) on even counts; from the limit on, every tick.
bool RepeatDue(int& counter, bool fast);

// 56 colours with a chosen index (-1: the automatic entry). A global
// palette shares the process-wide colours: changing one entry of any global
// palette changes it in all of them.
class TJXColors {
 public:
  static constexpr int kCount = 56;
  static constexpr int kDataSize = kCount * 4;

  explicit TJXColors(std::function<void()> on_change = {});
  ~TJXColors();
  TJXColors(const TJXColors&) = delete;
  TJXColors& operator=(const TJXColors&) = delete;

  // clNone for an index outside 0..55; writes outside are ignored.
  zqbase::TColor Colors(int index) const;
  void SetColors(int index, zqbase::TColor color);
  zqbase::TColor Color() const { return Colors(index_); }
  void SetColor(zqbase::TColor color);
  int Index() const { return index_; }
  void SetIndex(int index);
  bool Global() const { return global_; }
  void SetGlobal(bool global);
  // nullptr makes this palette global again.
  void Assign(const TJXColors* other);

  // The binary "Data" property: the 56 colours, 4 bytes each, little-endian.
  // Stored only for a palette that is not global.
  bool DataStored() const { return !global_; }
  std::string Data() const;
  bool SetData(std::string_view data);  // false (nothing changed) unless 224 bytes

  // The owner's change callback.
  std::function<void()> OnChange;

  static const std::array<zqbase::TColor, kCount>& DefaultPalette();

 protected:
  virtual void Changed(bool global);

 private:
  std::array<zqbase::TColor, kCount> colors_{};
  int index_ = -1;
  bool global_ = true;
};

enum class TJXColorDialog { cbdNone, cbdRightClick, cbdDblClick };

// Opens the colour dialog for `initial`; the chosen colour, or nothing when
// cancelled. Replaceable (tests answer without a dialog).
using ColorDialogHook =
    std::function<std::optional<zqbase::TColor>(zqbase::TColor initial, QWidget* parent)>;
ColorDialogHook SetColorDialogHook(ColorDialogHook hook);

// Where the parts of a colour box lie for a client size and band height.
struct ColorBoxLayout {
  int width = 0, height = 0;
  int band = 0;        // height of the automatic band (0: none)
  int cell_width = 0;  // width div 8
  int row_height = 0;  // (height - band - 6) div 7
  QRect BandRect() const { return QRect(0, 0, width, band - 4); }
  QRect CellRect(int index) const;
  int GapTop() const { return band + 5 * row_height; }
  // -1 in the band, the cell index in a cell, else -2.
  int HitTest(QPoint p) const;
};
ColorBoxLayout LayoutColorBox(int width, int height, int band);

// A colour grid working on a palette somebody else owns.
class TJXProColorBox : public uikit::TControlOf<QWidget> {
 public:
  explicit TJXProColorBox(QWidget* parent = nullptr);
  ~TJXProColorBox() override;

  TJXColors* Colors() const { return colors_; }
  void WorkOn(TJXColors* colors);

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);
  const QString& AutoText() const { return auto_text_; }
  void SetAutoText(const QString& text);
  TJXColorDialog Dialog() const { return dialog_; }
  void SetDialog(TJXColorDialog d) { dialog_ = d; }

  ColorBoxLayout Layout() const;
  int BandHeight() const;
  QSize AutoSizeValue() const;
  QSize sizeHint() const override { return AutoSizeValue(); }

  uikit::TControlOf<QWidget>::NotifyEvent OnChange;

  // Lets the user pick a new colour for entry `index` (-1: nothing changes).
  virtual void EditColor(int index);

 protected:
  void MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void MouseMove(uikit::TShiftState shift, int x, int y) override;
  void MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void paintEvent(QPaintEvent* event) override;
  void FontChanged() override;

 private:
  void ColorsChanged();
  void ApplyAutoSize();

  TJXColors* colors_ = nullptr;
  std::function<void()> chained_;  // the palette's previous callback
  bool auto_size_ = true;
  QString auto_text_;
  TJXColorDialog dialog_ = TJXColorDialog::cbdNone;
};

// A colour grid with its own palette.
class TJXColorBox : public TJXProColorBox {
 public:
  explicit TJXColorBox(QWidget* parent = nullptr);
  ~TJXColorBox() override;
  TJXColors& OwnColors() { return own_; }
  void SetColorsFrom(const TJXColors& other) { own_.Assign(&other); }

 private:
  TJXColors own_;
};

}  // namespace jxctrls
