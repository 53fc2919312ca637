// Cell values: the typed value layer every cell answers (TZQValue), the cell
// base classes, the eleven value classes with their display texts, record
// tails and drawing, the picture a picture cell owns, and the registration of
// the classes and their display-format lists with the manager.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zqbase/canvas.h"
#include "zqbase/stream.h"
#include "zqbase/text.h"
#include "zqbase/variant.h"
#include "zqengine/props.h"

namespace zq {

using zqbase::Currency;
using zqbase::Rect;
using zqbase::Size;

// What a cell is drawn with: the canvas, the cell's layout unpacked and the
// scale in percent.
struct CellDrawRequest {
  zqbase::Canvas* canvas = nullptr;
  TZQHorzAlign horz_align = haLeft;
  TZQVertAlign vert_align = vaTop;
  uint16_t indent = 0;
  TZQWrapMode wrap_mode = wmClip;
  int16_t scale = 100;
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
  virtual Variant EvaluateFormula(TZQCell& cell, const std::string& formula) = 0;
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
  virtual void Draw(const CellDrawRequest& request, const Rect& rect);

  // Getters: each reads AsVariant and converts it (conversion errors raise).
  virtual double AsFloat() const { return AsVariant().AsDouble(); }
  virtual double AsDateTime() const { return AsVariant().AsDouble(); }
  virtual int32_t AsInteger() const { return AsVariant().AsInteger(); }
  virtual std::string AsString() const { return AsVariant().AsString(); }
  virtual bool AsBoolean() const { return AsVariant().AsBoolean(); }
  virtual zqbase::Persistent* AsObject() const { return nullptr; }
  virtual Currency AsCurrency() const { return AsVariant().AsCurrency(); }
  virtual Variant AsVariant() const { return Variant(); }
  // Setters: each builds a variant of its type and sets AsVariant.
  virtual void SetAsFloat(double value) { SetAsVariant(Variant(value)); }
  virtual void SetAsDateTime(double value) { SetAsVariant(Variant::Date(value)); }
  virtual void SetAsInteger(int32_t value) { SetAsVariant(Variant(value)); }
  virtual void SetAsString(const std::string& value) { SetAsVariant(Variant(value)); }
  virtual void SetAsBoolean(bool value) { SetAsVariant(Variant(value)); }
  virtual void SetAsObject(const zqbase::Persistent* /*value*/) {}
  virtual void SetAsCurrency(Currency value) { SetAsVariant(Variant(value)); }
  virtual void SetAsVariant(const Variant& /*value*/) { ValueChanged(); }

  // Marks the display text stale and reports a value change.
  virtual void ValueChanged();
  // The display text, recomputed when stale.
  const std::string& GetText() const;

  void ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) override;

 protected:
  // Whether a setter must store and report: the value differs, or the cell
  // asks to be told of every write.
  bool MustWrite(bool differs) const;
  void DrawText(zqbase::Canvas& canvas, const CellDrawRequest& request, const Rect& rect) const;

 private:
  mutable std::string text_;
};

class TZQProCell : public TZQValue {
  ZQ_CLASS(TZQProCell, TZQValue)

 public:
  using TZQValue::TZQValue;
  // The cells the cell covers, in sector coordinates (a merged area covers
  // more than one).
  virtual Rect GetRect() const { return rect_; }
  virtual void SetRect(const Rect& rect) { rect_ = rect; }

 private:
  Rect rect_{0, 0, 1, 1};
};

// The base of the value classes. A cell placed in a sector keeps its
// property words in the sector's attribute tables; a cell on its own holds
// them itself.
class TZQCell : public TZQProCell {
  ZQ_CLASS(TZQCell, TZQProCell)

 public:
  explicit TZQCell(zqbase::Persistent* owner);

  // ---- Place in a sector ----
  TZQRow* Row() const { return row_; }
  int32_t Col() const { return col_; }
  void SetCol(int32_t col) { col_ = col; }
  void Place(TZQRow* row, int32_t col) {
    row_ = row;
    col_ = col;
  }
  TZQSection* GetSection() const;
  // The merged area the cell anchors, else the cell's own position.
  Rect GetRect() const override;
  // Moved to the cell's position and clipped to the sector: more than one
  // cell makes (or resizes) the cell's merged area, one cell removes it.
  void SetRect(const Rect& rect) override;
  // In sheet coordinates: "Cell [x, y]" or "Cells [l, t : r, b]".
  std::string GetNamePath() const;
  void RequestRepaint();
  // Runs the sheet's cell-changed handler for a notifying cell.
  void NotifyCellChange();
  void SetHint(const std::string& text);
  // A loaded style index, kept apart from Style until the sector resolves it.
  std::optional<int32_t> PendingStyleIndex() const { return pending_style_index_; }
  void SetPendingStyleIndex(std::optional<int32_t> index) { pending_style_index_ = index; }
  TZQPersistent* OwnerOf(TZQProp group) override;
  void ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) override;
  // After the formatting: the hint (when owned) and the style's index in the
  // sheet's style list (when prBasedOn is owned).
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

  ZQCellSheet* Sheet() const { return sheet_; }
  void SetSheet(ZQCellSheet* sheet) { sheet_ = sheet; }

  // (0, 0) without a display text; otherwise the text's size in the cell's
  // font plus the indent on both sides and a pixel of margin all round.
  virtual Size GetExtent(zqbase::Canvas& canvas);
  virtual std::string GetHint() const;
  virtual void CreateContent() {}
  virtual void FreeContent() {}
  // Hooks the grid calls on the current cell.
  virtual void CellClick() {}
  virtual void CellDblClick() {}
  virtual void CellKeyPress(char& /*key*/) {}

  TZQPersistent* GetBasedOn() const override { return based_on_; }
  // Stores the style and reports prBasedOn when it changes or is cleared.
  void SetBasedOn(TZQPersistent* based_on) override;
  TZQClass GetCellClass() const override { return &ClassType(); }
  // A cell's class changes by replacing the cell, which its row does.
  void SetCellClass(TZQClass) override {}
  int32_t ReadProp(int index, bool& uniform) const override;
  void WriteProp(int index, int32_t word) override;
  void Changed(TZQProp group, uint32_t detail) override;

 private:
  ZQCellSheet* sheet_ = nullptr;
  TZQPersistent* based_on_ = nullptr;
  TZQRow* row_ = nullptr;
  int32_t col_ = 0;
  std::optional<int32_t> pending_style_index_;
  std::array<int32_t, kWordCount> words_{};
};

class TZQCString : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCString, TZQCell)

 public:
  using TZQCell::TZQCell;
  std::string AsString() const override { return text_; }
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override { return Variant(AsString()); }
  void SetAsVariant(const Variant& value) override { SetAsString(value.AsString()); }
  void GetDisplayText(std::string& text) const override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 protected:
  // The text before the display format's edit mask is applied.
  virtual std::string UnmaskedText() const { return text_; }

 private:
  std::string text_;
};

class TZQCStrings : public TZQCString {
  ZQ_CREATABLE_CLASS(TZQCStrings, TZQCString)

 public:
  explicit TZQCStrings(zqbase::Persistent* owner);
  ~TZQCStrings() override;

  zqbase::StringList& Lines() { return *lines_; }
  int32_t ItemIndex() const { return item_index_; }
  // Every line followed by CR LF.
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override { return item_index_; }
  void SetAsInteger(int32_t value) override;
  // The line list (a LinesObject).
  zqbase::Persistent* AsObject() const override;
  void SetAsObject(const zqbase::Persistent* value) override;
  void CreateContent() override;
  void FreeContent() override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

  // A string list as an object AsObject can hand around.
  class LinesObject : public zqbase::Persistent {
   public:
    zqbase::StringList list;
  };

 protected:
  std::string UnmaskedText() const override;

 private:
  std::unique_ptr<LinesObject> lines_object_;
  zqbase::StringList* lines_ = nullptr;
  int32_t item_index_ = 0;
};

// A hyperlink. A double click opens the editor hint (the text after "|" in
// the format) or else the text, through the shell port, when it is a web or
// mail link or an existing file that is not a program.
class TZQCUrl : public TZQCString {
  ZQ_CREATABLE_CLASS(TZQCUrl, TZQCString)

 public:
  using TZQCString::TZQCString;
  void CellDblClick() override;
  // The link it opens, or nothing when the target must not be opened.
  std::optional<std::string> LinkTarget() const;
};

// What the hyperlink cell hands the shell for `target`: http, https and mailto
// links as they are; a path of an existing file that is not executable (or a
// folder) as a file URL; nothing for anything else.
std::optional<std::string> SafeLinkUrl(const std::string& target);

class TZQCNumber : public TZQCell {
  ZQ_CLASS(TZQCNumber, TZQCell)

 public:
  using TZQCell::TZQCell;
  void GetDisplayText(std::string& text) const override;
};

// The number format: "%" in the format multiplies by 100 and shows one "%".
std::string FormatNumber(const std::string& format, double value);

class TZQCInteger : public TZQCNumber {
  ZQ_CREATABLE_CLASS(TZQCInteger, TZQCNumber)

 public:
  using TZQCNumber::TZQCNumber;
  int32_t AsInteger() const override { return value_; }
  void SetAsInteger(int32_t value) override;
  Variant AsVariant() const override { return Variant(value_); }
  void SetAsVariant(const Variant& value) override { SetAsInteger(value.AsInteger()); }
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  int32_t value_ = 0;
};

class TZQCDouble : public TZQCNumber {
  ZQ_CREATABLE_CLASS(TZQCDouble, TZQCNumber)

 public:
  using TZQCNumber::TZQCNumber;
  double AsFloat() const override { return value_; }
  void SetAsFloat(double value) override;
  Variant AsVariant() const override { return Variant(value_); }
  void SetAsVariant(const Variant& value) override { SetAsFloat(value.AsDouble()); }
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 protected:
  double value_ = 0;
};

class TZQCCurrency : public TZQCNumber {
  ZQ_CREATABLE_CLASS(TZQCCurrency, TZQCNumber)

 public:
  using TZQCNumber::TZQCNumber;
  Currency AsCurrency() const override { return value_; }
  void SetAsCurrency(Currency value) override;
  Variant AsVariant() const override { return Variant(value_); }
  void SetAsVariant(const Variant& value) override { SetAsCurrency(value.AsCurrency()); }
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  Currency value_;
};

class TZQCDateTime : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCDateTime, TZQCell)

 public:
  using TZQCell::TZQCell;
  double AsDateTime() const override { return value_; }
  void SetAsDateTime(double value) override;
  Variant AsVariant() const override { return Variant::Date(value_); }
  // Text is read as a date and time, a date or a time, else as a number.
  void SetAsVariant(const Variant& value) override;
  void GetDisplayText(std::string& text) const override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  double value_ = 0;
};

class TZQCBoolean : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCBoolean, TZQCell)

 public:
  using TZQCell::TZQCell;
  bool AsBoolean() const override { return value_; }
  void SetAsBoolean(bool value) override;
  Variant AsVariant() const override { return Variant(value_); }
  void SetAsVariant(const Variant& value) override { SetAsBoolean(value.AsBoolean()); }
  void GetDisplayText(std::string& text) const override;
  // A check box when the format is empty, else the text.
  void Draw(const CellDrawRequest& request, const Rect& rect) override;
  void CellDblClick() override { SetAsBoolean(!value_); }
  // A space toggles the value and is consumed.
  void CellKeyPress(char& key) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  bool value_ = false;
};

// A group button: true = collapsed. Hiding and showing the lines it covers
// is the sheet's part.
class TZQCGroup : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCGroup, TZQCell)

 public:
  using TZQCell::TZQCell;
  bool AsBoolean() const override { return collapsed_; }
  void SetAsBoolean(bool value) override;
  Variant AsVariant() const override { return Variant(collapsed_); }
  void SetAsVariant(const Variant& value) override { SetAsBoolean(value.AsBoolean()); }
  // Horizontal when the cell is at least as wide as it is high (in cells).
  bool IsHorizontal() const;
  void Draw(const CellDrawRequest& request, const Rect& rect) override;
  void CellDblClick() override { SetAsBoolean(!collapsed_); }
  // A space toggles the value; the key goes on.
  void CellKeyPress(char& key) override;
  // A square of the sheet's default row height.
  Size GetExtent(zqbase::Canvas& canvas) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  bool collapsed_ = false;
};

// A picture: one graphic, kept as its class name and its stored data. The
// data of graphic classes this program cannot decode is kept as it is and
// written back unchanged.
class TZQPicture : public zqbase::Persistent {
  ZQ_CLASS(TZQPicture, zqbase::Persistent)

 public:
  bool HasGraphic() const { return !graphic_class_.empty(); }
  // A graphic of no size counts as empty.
  bool IsEmpty() const { return !HasGraphic() || width_ <= 0 || height_ <= 0; }
  const std::string& GraphicClass() const { return graphic_class_; }
  const std::string& Data() const { return data_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsIcon() const { return graphic_class_ == "TIcon"; }

  // Sets the graphic; its size is read from the data of the classes known
  // (TBitmap, TIcon, TJPEGImage), else it is 0 x 0. An empty class clears.
  void SetGraphic(const std::string& graphic_class, std::string data);
  void Clear() { SetGraphic(std::string(), std::string()); }
  // Takes a picture's graphic, or clears for null; other classes raise the
  // assignment error.
  void Assign(const zqbase::Persistent* source) override;

  // The graphic class as a short string, then its data. Reading takes the
  // data up to `end` (the end of the enclosing record), or to the end of the
  // stream when `end` is negative.
  void ReadData(zqbase::Stream& stream, int64_t end);
  void WriteData(zqbase::Stream& stream) const;
  // The picture block: a byte (1 with a graphic) and, after 1, the data.
  void Serialize(zqbase::Stream& stream, bool writing, int64_t end = -1);

  std::function<void()> on_change;

 private:
  std::string graphic_class_;
  std::string data_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The filer through which a picture streams its one data property: a byte
// telling whether there is data, then the data.
class TZQFiler {
 public:
  TZQFiler(zqbase::Stream& stream, bool writing) : stream_(stream), writing_(writing) {}
  void DefineBinaryProperty(const std::function<void(zqbase::Stream&)>& read,
                            const std::function<void(zqbase::Stream&)>& write, bool has_data);

 private:
  zqbase::Stream& stream_;
  bool writing_;
};

class TZQCPicture : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCPicture, TZQCell)

 public:
  explicit TZQCPicture(zqbase::Persistent* owner);
  ~TZQCPicture() override;
  TZQPicture& Picture() { return *picture_; }
  zqbase::Persistent* AsObject() const override { return picture_.get(); }
  void SetAsObject(const zqbase::Persistent* value) override { picture_->Assign(value); }
  void CreateContent() override;
  void FreeContent() override;
  Size GetExtent(zqbase::Canvas& canvas) override;
  void Draw(const CellDrawRequest& request, const Rect& rect) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  std::unique_ptr<TZQPicture> picture_;
};

class TZQCFormula : public TZQCDouble {
  ZQ_CREATABLE_CLASS(TZQCFormula, TZQCDouble)

 public:
  // The error codes of the last calculation.
  enum Error : uint8_t { kNoError, kValueError, kNameError, kDivZeroError, kCircularError };

  using TZQCDouble::TZQCDouble;
  const std::string& Formula() const { return formula_; }
  uint8_t ErrorCode() const { return error_; }
  // Evaluates the formula through the sheet; errors become the error code
  // and keep the stored number.
  virtual void Calculate();
  // "=" and the formula, or the number as text.
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  // Stores a number and drops the formula.
  void SetAsFloat(double value) override;
  // Text is a formula; anything else a number.
  void SetAsVariant(const Variant& value) override;
  void GetDisplayText(std::string& text) const override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  std::string formula_;
  uint8_t error_ = kNoError;
};

// Where the box of a check box or picture of natural size `natural` goes in
// `r`: mode 0 keeps the size, 1 fits it keeping its proportions, 2 stretches
// it over r; then (except for 2) it is aligned. Nothing for an empty natural
// size.
std::optional<Rect> PlaceBox(const Rect& r, Size natural, TZQHorzAlign horz, TZQVertAlign vert,
                             int mode);

// Registers the value classes and fills their display-format lists (once).
void RegisterCellClasses(TZQManager& manager);

}  // namespace zq
