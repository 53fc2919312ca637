// The value layer every cell and range answers: TZQValue (typed getters and
// setters over a variant, the cached display text, drawing), TZQProCell (the
// rectangle a cell or range covers), what a cell asks of its sheet, and the
// box placement shared by check boxes and pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zqbase/canvas.h"
#include "zqbase/stream.h"
#include "zqbase/variant.h"
#include "zqengine/props.h"

namespace zqengine {

// What a cell is drawn with: the canvas, the cell's layout unpacked and the
// scale in percent. The sector painter also hands over the cell's effective
// font, the error colour of its sector, whether style marks show, and the
// frame, cell styles and sector position of what it paints.
struct CellDrawRequest {
  zqbase::Canvas* canvas = nullptr;
  TZQHorzAlign horz_align = haLeft;
  TZQVertAlign vert_align = vaTop;
  uint16_t indent = 0;
  TZQWrapMode wrap_mode = wmClip;
  int16_t scale = 100;
  zqbase::FontDesc font{};
  zqbase::TColor error_color = 0x0000FF;
  bool show_style_marks = false;
  TZQFrame frame_kind = frNone;
  TZQCellStyles styles = 0;
  zqbase::Point pos{};
};

class TZQCell;
class TZQRow;
class TZQSection;

// What a cell needs of the sheet it lives in: formula evaluation (which
// detects circular references and raises EZQCircular, EZQUnknown, ...), the
// default row height and the change report.
class ZQCellSheet {
 public:
  virtual ~ZQCellSheet() = default;
  virtual zqbase::Variant EvaluateFormula(TZQCell& cell, const std::string& formula) = 0;
  virtual int32_t RowDefHeight() const = 0;
  virtual void CellChanged(TZQCell& /*cell*/, TZQProp /*group*/, uint32_t /*detail*/) {}
};

class TZQValue : public TZQPersistent {
  ZQ_CLASS(TZQValue, TZQPersistent)

 public:
  explicit TZQValue(zqbase::Persistent* owner) : TZQPersistent(owner) {
    SetState(kTextStale, true);
  }

  // Draws the display text into `rect` by the layout of `request`.
  virtual void Draw(const CellDrawRequest& request, const zqbase::Rect& rect);

  // Getters: each reads AsVariant and converts it (conversion errors raise).
  virtual double AsFloat() const { return AsVariant().AsDouble(); }
  virtual double AsDateTime() const { return AsVariant().AsDouble(); }
  virtual int32_t AsInteger() const { return AsVariant().AsInteger(); }
  virtual std::string AsString() const { return AsVariant().AsString(); }
  virtual bool AsBoolean() const { return AsVariant().AsBoolean(); }
  virtual zqbase::Persistent* AsObject() const { return nullptr; }
  virtual zqbase::Currency AsCurrency() const { return AsVariant().AsCurrency(); }
  virtual zqbase::Variant AsVariant() const { return zqbase::Variant(); }
  // Setters: each builds a variant of its type and sets AsVariant.
  virtual void SetAsFloat(double value) { SetAsVariant(zqbase::Variant(value)); }
  virtual void SetAsDateTime(double value) { SetAsVariant(zqbase::Variant::Date(value)); }
  virtual void SetAsInteger(int32_t value) { SetAsVariant(zqbase::Variant(value)); }
  virtual void SetAsString(const std::string& value) { SetAsVariant(zqbase::Variant(value)); }
  virtual void SetAsBoolean(bool value) { SetAsVariant(zqbase::Variant(value)); }
  virtual void SetAsObject(const zqbase::Persistent* /*value*/) {}
  virtual void SetAsCurrency(zqbase::Currency value) { SetAsVariant(zqbase::Variant(value)); }
  virtual void SetAsVariant(const zqbase::Variant& /*value*/) { ValueChanged(); }

  // Marks the display text stale and reports a value change.
  virtual void ValueChanged();
  // The display text, recomputed when stale.
  const std::string& GetText() const;

  void ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) override;

 protected:
  // Whether a setter must store and report: the value differs, or the cell
  // asks to be told of every write.
  bool MustWrite(bool differs) const;
  void DrawText(zqbase::Canvas& canvas, const CellDrawRequest& request,
                const zqbase::Rect& rect) const;

 private:
  mutable std::string text_;
};

class TZQProCell : public TZQValue {
  ZQ_CLASS(TZQProCell, TZQValue)

 public:
  using TZQValue::TZQValue;
  // The sector the cell or range lies in; null for one on its own.
  virtual TZQSection* GetSection() const { return nullptr; }
  // The cells the cell covers, in sector coordinates (a merged area covers
  // more than one).
  virtual zqbase::Rect GetRect() const { return rect_; }
  virtual void SetRect(const zqbase::Rect& rect) { rect_ = rect; }
  // Width and height in cells; setting keeps the top-left.
  int32_t Width() const { return GetRect().Width(); }
  int32_t Height() const { return GetRect().Height(); }
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);

  // ---- Merged areas under the rectangle ----
  // 1 x 1, or exactly one merged area.
  bool IsSingle() const;
  // Some merged area overlaps the rectangle.
  bool HasMerged() const;
  // Removes every merged area overlapping the rectangle.
  void Unmerge();
  zqbase::Point GetOrigin() const {
    const zqbase::Rect r = GetRect();
    return {r.left, r.top};
  }

 private:
  zqbase::Rect rect_{0, 0, 1, 1};
};

// Where the box of a check box or picture of natural size `natural` goes in
// `r`: mode 0 keeps the size, 1 fits it keeping its proportions, 2 stretches
// it over r; then (except for 2) it is aligned. Nothing for an empty natural
// size.
std::optional<zqbase::Rect> PlaceBox(const zqbase::Rect& r, zqbase::Size natural, TZQHorzAlign horz,
                                     TZQVertAlign vert, int mode);

}  // namespace zqengine
