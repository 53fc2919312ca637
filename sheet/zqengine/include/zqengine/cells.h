// The eleven value classes (text, lines, links, numbers, dates, Booleans,
// groups, pictures, formulas) with their display texts, record tails and
// drawing, the picture a picture cell owns, and the registration of the
// classes and their display-format lists with the manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zqbase/text.h"
#include "zqengine/cell.h"

namespace zqengine {

class TZQCString : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCString, TZQCell)

 public:
  using TZQCell::TZQCell;
  std::string AsString() const override { return text_; }
  void SetAsString(const std::string& value) override;
  zqbase::Variant AsVariant() const override { return zqbase::Variant(AsString()); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsString(value.AsString()); }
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

// The stored value of the integer, double and currency cells: one field of
// type T, its setter (which reports only a change, or every write of a
// csWriteNotify cell) and its place at the end of the record.
template <typename T>
class TZQCNumberOf : public TZQCNumber {
 public:
  using TZQCNumber::TZQCNumber;
  void ReadData(zqbase::Stream& stream) override {
    TZQCNumber::ReadData(stream);
    ReadNumber(stream, value_);
    SetState(kTextStale, true);
  }
  void WriteData(zqbase::Stream& stream) override {
    TZQCNumber::WriteData(stream);
    WriteNumber(stream, value_);
  }

 protected:
  void StoreValue(const T& value) {
    if (!MustWrite(!(value == value_))) return;
    value_ = value;
    ValueChanged();
  }
  static void ReadNumber(zqbase::Stream& stream, int32_t& value) { value = stream.ReadI32(); }
  static void ReadNumber(zqbase::Stream& stream, double& value) { value = stream.ReadDouble(); }
  static void ReadNumber(zqbase::Stream& stream, zqbase::Currency& value) {
    value.scaled = stream.ReadI64();
  }
  static void WriteNumber(zqbase::Stream& stream, int32_t value) { stream.WriteI32(value); }
  static void WriteNumber(zqbase::Stream& stream, double value) { stream.WriteDouble(value); }
  static void WriteNumber(zqbase::Stream& stream, zqbase::Currency value) {
    stream.WriteI64(value.scaled);
  }

  T value_{};
};

class TZQCInteger : public TZQCNumberOf<int32_t> {
  ZQ_CREATABLE_CLASS(TZQCInteger, TZQCNumber)

 public:
  using TZQCNumberOf::TZQCNumberOf;
  int32_t AsInteger() const override { return value_; }
  void SetAsInteger(int32_t value) override { StoreValue(value); }
  zqbase::Variant AsVariant() const override { return zqbase::Variant(value_); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsInteger(value.AsInteger()); }
};

class TZQCDouble : public TZQCNumberOf<double> {
  ZQ_CREATABLE_CLASS(TZQCDouble, TZQCNumber)

 public:
  using TZQCNumberOf::TZQCNumberOf;
  double AsFloat() const override { return value_; }
  void SetAsFloat(double value) override { StoreValue(value); }
  zqbase::Variant AsVariant() const override { return zqbase::Variant(value_); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsFloat(value.AsDouble()); }
};

class TZQCCurrency : public TZQCNumberOf<zqbase::Currency> {
  ZQ_CREATABLE_CLASS(TZQCCurrency, TZQCNumber)

 public:
  using TZQCNumberOf::TZQCNumberOf;
  zqbase::Currency AsCurrency() const override { return value_; }
  void SetAsCurrency(zqbase::Currency value) override { StoreValue(value); }
  zqbase::Variant AsVariant() const override { return zqbase::Variant(value_); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsCurrency(value.AsCurrency()); }
};

class TZQCDateTime : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCDateTime, TZQCell)

 public:
  using TZQCell::TZQCell;
  double AsDateTime() const override { return value_; }
  void SetAsDateTime(double value) override;
  zqbase::Variant AsVariant() const override { return zqbase::Variant::Date(value_); }
  // Text is read as a date and time, a date or a time, else as a number.
  void SetAsVariant(const zqbase::Variant& value) override;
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
  zqbase::Variant AsVariant() const override { return zqbase::Variant(value_); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsBoolean(value.AsBoolean()); }
  void GetDisplayText(std::string& text) const override;
  // A check box when the format is empty, else the text.
  void Draw(const CellDrawRequest& request, const zqbase::Rect& rect) override;
  void CellDblClick() override { SetAsBoolean(!value_); }
  // A space toggles the value and is consumed.
  void CellKeyPress(char& key) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  bool value_ = false;
};

// A group button: true = collapsed. A change of value (also while loading)
// hides or shows the lines it governs through the sheet.
class TZQCGroup : public TZQCell {
  ZQ_CREATABLE_CLASS(TZQCGroup, TZQCell)

 public:
  using TZQCell::TZQCell;
  bool AsBoolean() const override { return collapsed_; }
  void SetAsBoolean(bool value) override;
  zqbase::Variant AsVariant() const override { return zqbase::Variant(collapsed_); }
  void SetAsVariant(const zqbase::Variant& value) override { SetAsBoolean(value.AsBoolean()); }
  // Horizontal when the cell is at least as wide as it is high (in cells).
  bool IsHorizontal() const;
  // A horizontal group governs the columns from the end of the cell (or
  // merged area) below its left column to its own right end, a vertical one
  // the rows from below the cell right of its top row to its own bottom:
  // hidden when collapsed, shown when expanded (groups nested in those lines
  // then apply their own state again).
  void Apply();
  void Draw(const CellDrawRequest& request, const zqbase::Rect& rect) override;
  void CellDblClick() override { SetAsBoolean(!collapsed_); }
  // A space toggles the value; the key goes on.
  void CellKeyPress(char& key) override;
  // A square of the sheet's default row height.
  zqbase::Size GetExtent(zqbase::Canvas& canvas) override;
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
  zqbase::Size GetExtent(zqbase::Canvas& canvas) override;
  void Draw(const CellDrawRequest& request, const zqbase::Rect& rect) override;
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
  // "=" and the formula, or the number as text. A formula set empty (the
  // "=" a user starts one with) still reads "=", not the number.
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  // Stores a number and drops the formula.
  void SetAsFloat(double value) override;
  // Text is a formula; anything else a number.
  void SetAsVariant(const zqbase::Variant& value) override;
  void GetDisplayText(std::string& text) const override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  std::string formula_;
  // Set through the text, also empty; a number or a load without one clears it.
  bool has_formula_ = false;
  uint8_t error_ = kNoError;
};

// Registers the value classes and fills their display-format lists (once).
void RegisterCellClasses(TZQManager& manager);

}  // namespace zqengine
