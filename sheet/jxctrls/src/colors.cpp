/*
 * Manages colour palettes and the colour grid that shows and edits them. TJXColors holds a colour
 * table and a selected index; palettes marked global share one process-wide table, and a change to
 * it is copied into every registered palette, each firing its own OnChange. A palette serializes
 * as four bytes per colour, least significant first. TJXProColorBox attaches to a palette through
 * WorkOn, chaining the palette's OnChange, and paints and hit tests with one layout from
 * LayoutColorBox; TJXColorBox works on a palette it owns.
 */
#include "jxctrls/colors.h"

#include <QColorDialog>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "zqqt/edges.h"

using zqbase::TColor;

namespace jxctrls {

using namespace zqqt;
using zqbase::kBorderRect;
using zqbase::RGB;

// Paces held-button repeats: with counter running 0, 1, 2, ... it fires on 0, 5, 10 and 15, then
// on every second tick up to 200 (50 when fast), then on every tick.
bool RepeatDue(int& counter, bool fast) {
  ++counter;
  const int limit = fast ? 50 : 200;
  if (counter < 20) return counter % 5 == 0;
  if (counter < limit) return counter % 2 == 0;
  return true;
}

namespace {

struct GlobalPalette {
  bool built = false;
  std::array<TColor, TJXColors::kCount> colors{};
  std::vector<TJXColors*> members;
};

GlobalPalette& Shared() {
  static GlobalPalette palette;
  return palette;
}

// Removes every entry of the palette from the shared member list.
void Leave(TJXColors* c) {
  auto& m = Shared().members;
  m.erase(std::remove(m.begin(), m.end(), c), m.end());
}

ColorDialogHook& DialogHook() {
  static ColorDialogHook hook;
  return hook;
}

}  // namespace

const std::array<TColor, TJXColors::kCount>& TJXColors::DefaultPalette() {
  static const std::array<TColor, kCount> palette = {
      RGB(0, 0, 0),       RGB(146, 48, 0),    RGB(48, 48, 0),     RGB(0, 48, 0),
      RGB(0, 48, 96),     RGB(0, 0, 127),     RGB(48, 48, 146),   RGB(48, 48, 48),
      RGB(127, 0, 0),     RGB(255, 96, 0),    RGB(127, 127, 0),   RGB(0, 127, 0),
      RGB(0, 127, 127),   RGB(0, 0, 255),     RGB(96, 96, 146),   RGB(127, 127, 127),
      RGB(255, 0, 0),     RGB(255, 146, 0),   RGB(146, 200, 0),   RGB(48, 151, 96),
      RGB(48, 200, 200),  RGB(48, 96, 255),   RGB(127, 0, 127),   RGB(146, 146, 146),
      RGB(255, 0, 255),   RGB(255, 200, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
      RGB(0, 255, 255),   RGB(0, 200, 255),   RGB(146, 48, 96),   RGB(191, 191, 191),
      RGB(255, 151, 200), RGB(255, 200, 146), RGB(255, 255, 146), RGB(200, 255, 200),
      RGB(200, 255, 255), RGB(146, 200, 255), RGB(200, 151, 255), RGB(255, 255, 255),
      RGB(146, 151, 255), RGB(146, 48, 96),   RGB(255, 255, 200), RGB(200, 255, 255),
      RGB(96, 0, 96),     RGB(255, 127, 127), RGB(0, 100, 200),   RGB(200, 200, 255),
      RGB(0, 0, 127),     RGB(255, 0, 255),   RGB(255, 255, 0),   RGB(0, 255, 255),
      RGB(127, 0, 127),   RGB(127, 0, 0),     RGB(0, 127, 127),   RGB(0, 0, 255),
  };
  return palette;
}

// Copies the shared table, built from the default palette on first use, and registers the palette
// with the members.
TJXColors::TJXColors(std::function<void()> on_change) : OnChange(std::move(on_change)) {
  GlobalPalette& g = Shared();
  if (!g.built) {
    g.colors = DefaultPalette();
    g.built = true;
  }
  colors_ = g.colors;
  g.members.push_back(this);
}

TJXColors::~TJXColors() { Leave(this); }

TColor TJXColors::Colors(int index) const {
  if (index < 0 || index >= kCount) return zqbase::clNone;
  return colors_[index];
}

void TJXColors::SetColors(int index, TColor color) {
  // A global palette writes the shared table and Changed(true) then copies it into all members;
  // otherwise only this copy changes.
  if (index < 0 || index >= kCount || colors_[index] == color) return;
  if (global_)
    Shared().colors[index] = color;
  else
    colors_[index] = color;
  Changed(global_);
}

// Matches by resolved RGB, so a system colour finds its cell; the first match wins, and clNone or
// no match selects -1.
void TJXColors::SetColor(TColor color) {
  int found = -1;
  if (color != zqbase::clNone) {
    const TColor rgb = zqbase::ColorToRGB(color);
    for (int i = 0; i < kCount; ++i) {
      if (zqbase::ColorToRGB(colors_[i]) == rgb) {
        found = i;
        break;
      }
    }
  }
  SetIndex(found);
}

void TJXColors::SetIndex(int index) {
  // -1 means no cell selected; indexes past the table also become -1 and anything below -1 is
  // ignored.
  if (index < -1) return;
  if (index >= kCount) index = -1;
  if (index == index_) return;
  index_ = index;
  Changed(false);
}

void TJXColors::SetGlobal(bool global) {
  if (global == global_) return;
  global_ = global;
  if (global) {
    colors_ = Shared().colors;
    Shared().members.push_back(this);
  } else {
    Leave(this);
  }
  Changed(false);
}

void TJXColors::Assign(const TJXColors* other) {
  // A null source makes this palette global.
  if (!other) {
    SetGlobal(true);
    return;
  }
  colors_ = other->colors_;
  index_ = other->index_;
  SetGlobal(other->global_);
  Changed(false);
}

std::string TJXColors::Data() const {
  // Four bytes per colour, low byte first, e.g. a value 0x00A0B0C0 is stored as C0 B0 A0 00.
  std::string out(kDataSize, '\0');
  for (int i = 0; i < kCount; ++i) {
    const uint32_t v = static_cast<uint32_t>(colors_[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  return out;
}

bool TJXColors::SetData(std::string_view data) {
  // Data of any other length is rejected and the colours stay unchanged.
  if (data.size() != kDataSize) return false;
  for (int i = 0; i < kCount; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(data[i * 4 + b])) << (8 * b);
    colors_[i] = static_cast<TColor>(v);
  }
  Changed(false);
  return true;
}

void TJXColors::Changed(bool global) {
  if (global) {
    const auto members = Shared().members;  // a callback may free a palette
    for (TJXColors* c : members) {
      // Skips palettes removed from the members by an earlier callback.
      if (std::find(Shared().members.begin(), Shared().members.end(), c) == Shared().members.end())
        continue;
      c->colors_ = Shared().colors;
      c->Changed(false);
    }
    return;
  }
  if (OnChange) OnChange();
}

ColorDialogHook SetColorDialogHook(ColorDialogHook hook) {
  // Returns the previous hook so a caller can put it back.
  ColorDialogHook previous = std::move(DialogHook());
  DialogHook() = std::move(hook);
  return previous;
}

ColorBoxLayout LayoutColorBox(int width, int height, int band) {
  ColorBoxLayout l;
  l.width = width;
  l.height = height;
  l.band = band;
  // Eight columns share the width; for the auto size 144 by 136 with no band, cells are 18 by 18.
  l.cell_width = width / 8;
  // One formula for painting and hit testing, so a click lands on the
  // cell drawn under the mouse.
  l.row_height = std::max(0, (height - band - 6) / 7);
  return l;
}

QRect ColorBoxLayout::CellRect(int index) const {
  const int row = index / 8, col = index % 8;
  // Rows 5 and 6 move down 10 pixels, leaving the gap where the separator lines are drawn; with
  // 18-pixel rows they end at 126 + 10 = 136.
  const int y = band + row * row_height + (row >= 5 ? 10 : 0);
  return QRect(col * cell_width, y, cell_width, row_height);
}

// Returns -1 on the auto band, -2 on no cell, otherwise the cell index.
int ColorBoxLayout::HitTest(QPoint p) const {
  if (band > 0 && p.y() >= 0 && p.y() < band && p.x() >= 0 && p.x() < width) return -1;
  for (int i = 0; i < TJXColors::kCount; ++i) {
    if (CellRect(i).contains(p)) return i;
  }
  return -2;
}

TJXProColorBox::TJXProColorBox(QWidget* parent) : TControlOf<QWidget>(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetColor(zqbase::clWindow);
  SetParentColor(true);
  ApplyAutoSize();
}

// Detaching hands the palette its own OnChange back.
TJXProColorBox::~TJXProColorBox() { WorkOn(nullptr); }

void TJXProColorBox::WorkOn(TJXColors* colors) {
  // Restores the previous palette's original handler, then keeps the new palette's handler in
  // chained_ so both still run on each change.
  if (colors_) colors_->OnChange = std::move(chained_);
  chained_ = nullptr;
  colors_ = colors;
  if (colors_) {
    chained_ = std::move(colors_->OnChange);
    colors_->OnChange = [this] { ColorsChanged(); };
  }
  update();
}

void TJXProColorBox::ColorsChanged() {
  // The palette's own handler runs first, then the box repaints and fires its OnChange.
  if (chained_) chained_();
  update();
  if (OnChange) OnChange(this);
}

void TJXProColorBox::SetAutoSize(bool value) {
  auto_size_ = value;
  ApplyAutoSize();
}

void TJXProColorBox::SetAutoText(const QString& text) {
  if (text == auto_text_) return;
  auto_text_ = text;
  ApplyAutoSize();
  update();
}

int TJXProColorBox::BandHeight() const {
  if (auto_text_.isEmpty()) return 0;
  // No auto text means no band; otherwise the band is the font's pixel size plus 16.
  return QFontInfo(font()).pixelSize() + 16;
}

QSize TJXProColorBox::AutoSizeValue() const { return QSize(144, 136 + BandHeight()); }

void TJXProColorBox::ApplyAutoSize() {
  if (auto_size_) resize(AutoSizeValue());
}

ColorBoxLayout TJXProColorBox::Layout() const {
  return LayoutColorBox(width(), height(), BandHeight());
}

void TJXProColorBox::FontChanged() { ApplyAutoSize(); }

void TJXProColorBox::EditColor(int index) {
  // -2 (no cell) does nothing; -1 (the band) still runs the dialog but the result is not stored.
  if (index < -1 || !colors_) return;
  const TColor initial = colors_->Colors(index);
  std::optional<TColor> chosen;
  // An installed hook replaces QColorDialog; a cancelled dialog gives an invalid colour and leaves
  // chosen empty.
  if (DialogHook()) {
    chosen = DialogHook()(initial, this);
  } else {
    const QColor c = QColorDialog::getColor(ToQColor(initial), this);
    if (c.isValid()) chosen = RGB(c.red(), c.green(), c.blue());
  }
  if (chosen && index >= 0) colors_->SetColors(index, *chosen);
}

void TJXProColorBox::MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  if (button == uikit::TMouseButton::mbLeft && colors_) {
    const int hit = Layout().HitTest({x, y});
    if (hit != -2) {
      // A band hit selects -1; a double click with cbdDblClick then edits the cell.
      colors_->SetIndex(hit);
      if ((shift & uikit::ssDouble) && dialog_ == TJXColorDialog::cbdDblClick) EditColor(hit);
    }
  }
  TControlOf<QWidget>::MouseDown(button, shift, x, y);
}

void TJXProColorBox::MouseMove(uikit::TShiftState shift, int x, int y) {
  // Dragging with the left button moves the selection across cells.
  if ((shift & uikit::ssLeft) && colors_) {
    const int hit = Layout().HitTest({x, y});
    if (hit != -2) colors_->SetIndex(hit);
  }
  TControlOf<QWidget>::MouseMove(shift, x, y);
}

void TJXProColorBox::MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  // The right-click edit runs only without modifier keys.
  if (button == uikit::TMouseButton::mbRight && !(shift & uikit::kKeyShifts) &&
      dialog_ == TJXColorDialog::cbdRightClick) {
    EditColor(Layout().HitTest({x, y}));
  }
  TControlOf<QWidget>::MouseUp(button, shift, x, y);
}

void TJXProColorBox::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    const ColorBoxLayout l = Layout();
    p.fillRect(rect(), ToQColor(Color()));
    const int index = colors_ ? colors_->Index() : -1;
    if (l.band > 0) {
      const QRect band = l.BandRect();
      // The band is drawn sunken when no cell is selected.
      if (index == -1) DrawEdge(p, band, zqbase::kEdgeSunkenOuter, kBorderRect | kBorderMiddle);
      const QRect text_rect = band.adjusted(3, 3, -3, -3);
      DrawEdge(p, text_rect, zqbase::kEdgeRaisedOuter, kBorderRect | kBorderFlat);
      p.setPen(palette().color(QPalette::WindowText));
      p.setFont(font());
      p.drawText(text_rect, Qt::AlignCenter | Qt::TextSingleLine, auto_text_);
    }
    for (int i = 0; i < TJXColors::kCount; ++i) {
      const QRect cell = l.CellRect(i);
      // Each cell has a raised frame inset by 3 and a colour fill inset by 4; the selected cell
      // gets a sunken edge around it.
      if (i == index) DrawEdge(p, cell, zqbase::kEdgeSunkenOuter, kBorderRect | kBorderMiddle);
      DrawEdge(p, cell.adjusted(3, 3, -3, -3), zqbase::kEdgeRaisedOuter, kBorderRect | kBorderFlat);
      p.fillRect(cell.adjusted(4, 4, -4, -4),
                 ToQColor(colors_ ? colors_->Colors(i) : zqbase::clBtnFace));
    }
    const int gap = l.GapTop();
    p.fillRect(QRect(0, gap + 4, l.width, 1), ToQColor(zqbase::clBtnShadow));
    p.fillRect(QRect(0, gap + 5, l.width, 1), ToQColor(zqbase::clBtnHighlight));
  });
}

TJXColorBox::TJXColorBox(QWidget* parent) : TJXProColorBox(parent) { WorkOn(&own_); }

// Detaches here, before own_ is destroyed, so the base destructor's WorkOn does not touch a
// palette that is gone.
TJXColorBox::~TJXColorBox() { WorkOn(nullptr); }

}  // namespace jxctrls
