// The value classes: text, lines, links, numbers, dates, Booleans, groups
// and formulas, and their registration with the manager.
#include "zqengine/cells.h"

#include <sys/stat.h>

#include <cstdlib>

#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqbase/ports.h"
#include "zqengine/sector.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Size;
using zqbase::Variant;

namespace zqengine {

namespace {

std::string MaskText(const std::string& display_format, const std::string& text) {
  // An empty display format leaves the text unmasked.
  if (display_format.empty()) return text;
  return zqbase::FormatMaskText(display_format, text);
}

// Booleans are stored as int32 0 or 1; only the low byte is read.
bool ReadFlag(zqbase::Stream& stream) { return (stream.ReadI32() & 0xFF) != 0; }

}  // namespace

// ---- Text ----

void TZQCString::SetAsString(const std::string& value) {
  if (!MustWrite(value != text_)) return;
  text_ = value;
  ValueChanged();
}

void TZQCString::GetDisplayText(std::string& text) const {
  text = MaskText(DisplayFormat(), UnmaskedText());
}

// Loaded text only marks the display text stale; no change is reported.
void TZQCString::ReadData(zqbase::Stream& stream) {
  TZQCell::ReadData(stream);
  text_ = TZQManager::ReadString(stream);
  SetState(kTextStale, true);
}

void TZQCString::WriteData(zqbase::Stream& stream) {
  TZQCell::WriteData(stream);
  TZQManager::WriteString(stream, text_);
}

// ---- Lines ----

TZQCStrings::TZQCStrings(zqbase::Persistent* owner) : TZQCString(owner) {
  TZQCStrings::CreateContent();
}

TZQCStrings::~TZQCStrings() { TZQCStrings::FreeContent(); }

void TZQCStrings::CreateContent() {
  // Makes the list object only if none exists; lines_ then points at its list.
  if (lines_object_ == nullptr) lines_object_ = std::make_unique<LinesObject>();
  lines_ = &lines_object_->list;
}

void TZQCStrings::FreeContent() {
  lines_ = nullptr;
  lines_object_.reset();
}

// All lines as one text; UnmaskedText shows just the selected line.
std::string TZQCStrings::AsString() const { return lines_ != nullptr ? lines_->Text() : ""; }

void TZQCStrings::SetAsString(const std::string& value) {
  if (!MustWrite(value != AsString())) return;
  CreateContent();
  lines_->SetText(value);
  ValueChanged();
}

void TZQCStrings::SetAsInteger(int32_t value) {
  // An integer selects a line by index; it does not touch the lines.
  if (!MustWrite(value != item_index_)) return;
  item_index_ = value;
  ValueChanged();
}

zqbase::Persistent* TZQCStrings::AsObject() const { return lines_object_.get(); }

// Another lines object is copied by text, null clears the list, and anything else goes to Assign;
// ValueChanged follows even when the object given is the cell's own.
void TZQCStrings::SetAsObject(const zqbase::Persistent* value) {
  CreateContent();
  if (auto* other = dynamic_cast<const LinesObject*>(value)) {
    if (other != lines_object_.get()) lines_->SetText(other->list.Text());
  } else if (value == nullptr) {
    lines_->Clear();
  } else {
    lines_object_->Assign(value);  // raises the assignment error
  }
  ValueChanged();
}

std::string TZQCStrings::UnmaskedText() const {
  // A negative index or one past the end shows nothing: index 2 of a two-line list gives an empty
  // text.
  if (lines_ == nullptr || item_index_ < 0 || item_index_ >= lines_->Count()) return "";
  return (*lines_)[item_index_];
}

void TZQCStrings::ReadData(zqbase::Stream& stream) {
  TZQCString::ReadData(stream);
  // Record order: the base, the selected index, then the lines as one string, as WriteData writes
  // them.
  item_index_ = stream.ReadI32();
  CreateContent();
  lines_->SetText(TZQManager::ReadString(stream));
  SetState(kTextStale, true);
}

void TZQCStrings::WriteData(zqbase::Stream& stream) {
  TZQCString::WriteData(stream);
  stream.WriteI32(item_index_);
  TZQManager::WriteString(stream, AsString());
}

// ---- Links ----

std::optional<std::string> SafeLinkUrl(const std::string& target) {
  // Schemes are matched on a lower-cased copy, yet the target is returned with its own case.
  const std::string lower = zqbase::LowerCase(target);
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    if (lower.rfind(scheme, 0) == 0) {
      // A link is one token: control characters could smuggle more.
      for (unsigned char c : target) {
        if (c < 0x20 || c == 0x7F) return std::nullopt;
      }
      return target;
    }
  }
  // Any other scheme ("file:", "javascript:", ...) is refused; what is left
  // is a path.
  const size_t colon = target.find(':');
  // Empty text is refused, and a colon beyond the second character marks a scheme; a colon at
  // index 0 or 1 is left to path resolution.
  if (target.empty() || (colon != std::string::npos && colon > 1)) return std::nullopt;
  // realpath gives an absolute path with links resolved, or nothing when the path does not exist;
  // its buffer is freed once copied.
  char* resolved = realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string path(resolved);
  std::free(resolved);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  const bool folder = S_ISDIR(info.st_mode);
  const bool program = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  // Only folders and regular files without any execute bit are linked.
  if (!folder && (!S_ISREG(info.st_mode) || program)) return std::nullopt;
  std::string url = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// The target is the format's text after '|', or the cell's own text when that is empty.
std::optional<std::string> TZQCUrl::LinkTarget() const {
  // The hint keeps its case: paths and URLs are case-sensitive here.
  std::string target = TextAfter(Format(), '|');
  if (target.empty()) target = AsString();
  return SafeLinkUrl(target);
}

void TZQCUrl::CellDblClick() {
  if (std::optional<std::string> url = LinkTarget()) {
    // Nothing opens when SafeLinkUrl refuses the target or no shell port is set.
    if (zqbase::ShellPort* shell = zqbase::CurrentPorts().shell) shell->OpenUrl(*url);
  }
}

// ---- Numbers ----

std::string FormatNumber(const std::string& format, double value) {
  // A '%' anywhere scales by 100: every '%' is dropped from the format and one is appended, so
  // "0.##%" on 0.125 formats 12.5 by "0.##" and gives "12.5%".
  if (format.find('%') == std::string::npos) return zqbase::FormatFloat(format, value);
  std::string stripped;
  for (char c : format) {
    if (c != '%') stripped += c;
  }
  return zqbase::FormatFloat(stripped, value * 100) + "%";
}

void TZQCNumber::GetDisplayText(std::string& text) const {
  text = FormatNumber(DisplayFormat(), AsFloat());
}

// ---- Dates ----

void TZQCDateTime::SetAsDateTime(double value) {
  if (!MustWrite(value != value_)) return;
  value_ = value;
  ValueChanged();
}

// Strings are tried as date and time, then date, then time, and the first that parses wins; any
// other value, or a string none parses, goes through AsDouble.
void TZQCDateTime::SetAsVariant(const Variant& value) {
  if (value.Type() == zqbase::VarType::kString) {
    const std::string text = value.AsString();
    std::optional<double> parsed = zqbase::TryStrToDateTime(text);
    if (!parsed) parsed = zqbase::TryStrToDate(text);
    if (!parsed) parsed = zqbase::TryStrToTime(text);
    if (parsed) {
      SetAsDateTime(*parsed);
      return;
    }
  }
  SetAsDateTime(value.AsDouble());
}

void TZQCDateTime::GetDisplayText(std::string& text) const {
  // A format "a;b" uses a for a non-zero value and b for zero; without ';' a zero shows nothing,
  // as does an empty b, e.g. "DD/MM/YYYY" on 0.
  const std::string format = DisplayFormat();
  const size_t semicolon = format.find(';');
  std::string part;
  if (value_ != 0) {
    part = format.substr(0, semicolon);
  } else if (semicolon == std::string::npos) {
    text.clear();
    return;
  } else {
    part = format.substr(semicolon + 1);
    if (part.empty()) {
      text.clear();
      return;
    }
  }
  text = zqbase::FormatDateTime(part, value_);
}

void TZQCDateTime::ReadData(zqbase::Stream& stream) {
  TZQCell::ReadData(stream);
  value_ = stream.ReadDouble();
  SetState(kTextStale, true);
}

void TZQCDateTime::WriteData(zqbase::Stream& stream) {
  TZQCell::WriteData(stream);
  stream.WriteDouble(value_);
}

// ---- Booleans ----

void TZQCBoolean::SetAsBoolean(bool value) {
  if (!MustWrite(value != value_)) return;
  value_ = value;
  ValueChanged();
}

void TZQCBoolean::GetDisplayText(std::string& text) const {
  // The format holds the true text, then ';' and the false text: "Yes;No" shows Yes or No, and
  // "True" alone shows nothing when false.
  const std::string format = DisplayFormat();
  const size_t semicolon = format.find(';');
  if (value_) {
    text = format.substr(0, semicolon);
  } else {
    text = semicolon == std::string::npos ? std::string() : format.substr(semicolon + 1);
  }
}

void TZQCBoolean::Draw(const CellDrawRequest& request, const Rect& rect) {
  // With a format the value is drawn as text; without one as a check box 13 pixels wide at 100%,
  // scaled: at 150 the side is 13*150/100 = 19, kept at that size and aligned by the layout.
  if (!Format().empty()) {
    TZQCell::Draw(request, rect);
    return;
  }
  if (request.canvas == nullptr) return;
  const int32_t side = request.scale * 13 / 100;
  if (auto box = PlaceBox(rect, {side, side}, request.horz_align, request.vert_align, 0)) {
    request.canvas->DrawCheckBox(*box, value_);
  }
}

void TZQCBoolean::CellKeyPress(char& key) {
  if (key != ' ') return;
  SetAsBoolean(!value_);
  // The space is consumed so the key goes no further.
  key = 0;
}

void TZQCBoolean::ReadData(zqbase::Stream& stream) {
  TZQCell::ReadData(stream);
  value_ = ReadFlag(stream);
  SetState(kTextStale, true);
}

void TZQCBoolean::WriteData(zqbase::Stream& stream) {
  TZQCell::WriteData(stream);
  stream.WriteI32(value_ ? 1 : 0);
}

// ---- Groups ----

void TZQCGroup::SetAsBoolean(bool value) {
  // Apply runs only on a real change; a same-value write that MustWrite lets through reports but
  // does not show or hide lines.
  const bool differs = value != collapsed_;
  if (!MustWrite(differs)) return;
  collapsed_ = value;
  ValueChanged();
  if (differs) Apply();
}

// Shows or hides the lines past the group's first cell. E.g. a horizontal group over {2,0,6,1}
// starts at (2,1); with no merged area there, columns 3 to 5 are hidden or shown and the strip
// below them is {3,1,6,2}.
void TZQCGroup::Apply() {
  TZQSection* section = GetSection();
  if (section == nullptr || section->Sheet() == nullptr) return;
  const Rect r = GetRect();
  const bool horizontal = IsHorizontal();
  // The lines the group governs start after the cell (or merged area)
  // below its left column, or right of its top row.
  const Point start = horizontal ? Point{r.left, r.bottom} : Point{r.right, r.top};
  const TZQUnion* area = section->UnionAt(start);
  const Rect first =
      area != nullptr ? area->rect : Rect{start.x, start.y, start.x + 1, start.y + 1};
  Rect strip;
  if (horizontal) {
    for (int32_t x = first.right; x < r.right; ++x) section->SetColumnShown(x, !collapsed_);
    strip = {first.right, r.bottom, r.right, r.bottom + 1};
  } else {
    for (int32_t y = first.bottom; y < r.bottom; ++y) section->SetRowShown(y, !collapsed_);
    strip = {r.right, first.bottom, r.right + 1, r.bottom};
  }
  // Collapsing needs nothing more, as every governed line is now hidden.
  if (collapsed_) return;
  // Groups nested in the strip keep their own state.
  section->ForEachPosition(strip, [&](Point p, bool&) {
    if (auto* nested = dynamic_cast<TZQCGroup*>(section->GetCell(p))) nested->Apply();
  });
}

bool TZQCGroup::IsHorizontal() const {
  const Rect cells = GetRect();
  // Ties count as horizontal, so a single cell is too.
  return cells.Width() >= cells.Height();
}

void TZQCGroup::CellKeyPress(char& key) {
  if (key == ' ') SetAsBoolean(!collapsed_);
}

Size TZQCGroup::GetExtent(zqbase::Canvas& /*canvas*/) {
  // A square as high as a default row, or empty without a sheet.
  const int32_t side = Sheet() != nullptr ? Sheet()->RowDefHeight() : 0;
  return {side, side};
}

void TZQCGroup::Draw(const CellDrawRequest& request, const Rect& rect) {
  TZQCell::Draw(request, rect);
  const Rect cells = GetRect();
  // A group over one cell draws only its base text, with no bracket or button.
  if (request.canvas == nullptr || (cells.Width() <= 1 && cells.Height() <= 1)) return;
  zqbase::Canvas& canvas = *request.canvas;
  const bool horizontal = IsHorizontal();
  canvas.brush.color = zqbase::clBlack;
  canvas.brush.style = zqbase::BrushStyle::kSolid;
  // The bracket along the governed lines shows only while expanded and without a format.
  if (!collapsed_ && Format().empty()) {
    const Rect d = rect.Inflated(-3, -3);
    if (horizontal) {
      const int32_t c = (rect.top + rect.bottom) / 2;
      canvas.FillRect({d.left, c - 1, d.right, c + 1});
      canvas.FillRect({d.right - 2, c - 1, d.right, d.bottom});
    } else {
      const int32_t c = (rect.left + rect.right) / 2;
      canvas.FillRect({c - 1, d.top, c + 1, d.bottom});
      canvas.FillRect({c - 1, d.bottom - 2, d.right, d.bottom});
    }
  }
  // The button is the largest square in the top-left of the cell, one pixel in, raised when
  // collapsed and sunken when expanded.
  Rect button = rect.Inflated(-1, -1);
  const int32_t side = std::min(button.Width(), button.Height());
  button.right = button.left + side;
  button.bottom = button.top + side;
  canvas.DrawEdge(button, collapsed_ ? zqbase::kEdgeRaisedInner : zqbase::kEdgeSunkenOuter,
                  zqbase::kBorderRect);
  Rect inside = button.Inflated(-1, -1);
  canvas.brush.color = zqbase::clBtnFace;
  canvas.FillRect(inside);
  canvas.brush.style = zqbase::BrushStyle::kClear;
  Rect sign = inside.Offset(1, -1);
  canvas.DrawText(collapsed_ ? "+" : "-", sign,
                  zqbase::kTextSingleLine | zqbase::kTextCenter | zqbase::kTextVCenter);
}

void TZQCGroup::ReadData(zqbase::Stream& stream) {
  TZQCell::ReadData(stream);
  // Read through SetAsBoolean, so a read state that differs from the current one is applied to the
  // lines as it loads.
  SetAsBoolean(ReadFlag(stream));
}

void TZQCGroup::WriteData(zqbase::Stream& stream) {
  TZQCell::WriteData(stream);
  stream.WriteI32(collapsed_ ? 1 : 0);
}

// ---- Formulas ----

void TZQCFormula::Calculate() {
  // The previous error decides below whether to report. Each failure kind maps to an error code
  // shown instead of the number; the result goes through TZQCDouble::SetAsFloat because this
  // class's own override would drop the formula.
  const uint8_t before = error_;
  error_ = kNoError;
  if (!formula_.empty()) {
    try {
      if (Sheet() == nullptr) throw EZQGridError("no sheet to evaluate in");
      const double result = Sheet()->EvaluateFormula(*this, formula_).AsDouble();
      TZQCDouble::SetAsFloat(result);
    } catch (const zqbase::EZeroDivide&) {
      error_ = kDivZeroError;
    } catch (const EZQCircular&) {
      error_ = kCircularError;
    } catch (const EZQUnknown&) {
      error_ = kNameError;
    } catch (...) {
      error_ = kValueError;  // evaluation errors never leave the cell
    }
  }
  SetState(kCalcPending, false);
  // Also when an error clears with the same number: the error text must go.
  if (error_ != kNoError || before != kNoError) ValueChanged();
}

std::string TZQCFormula::AsString() const {
  // With a formula the text is '=' and the formula, else the number.
  if (has_formula_) return "=" + formula_;
  return zqbase::FloatToStr(value_);
}

void TZQCFormula::SetAsString(const std::string& value) {
  if (value == formula_) return;
  // Every leading '=' is dropped, so "==A1+1" stores "A1+1"; the formula is then evaluated at
  // once.
  const size_t start = value.find_first_not_of('=');
  formula_ = start == std::string::npos ? std::string() : value.substr(start);
  const bool was_empty = !has_formula_;
  has_formula_ = true;
  Calculate();
  // An empty formula calculates nothing, yet its text now reads "=".
  if (was_empty && formula_.empty()) ValueChanged();
}

void TZQCFormula::SetAsFloat(double value) {
  TZQCDouble::SetAsFloat(value);
  // A number written directly replaces any formula and clears its error.
  if (has_formula_) {
    has_formula_ = false;
    formula_.clear();
    error_ = kNoError;
    ValueChanged();
  }
}

void TZQCFormula::SetAsVariant(const Variant& value) {
  // A string is taken as a formula, anything else as a number.
  if (value.Type() == zqbase::VarType::kString) {
    SetAsString(value.AsString());
  } else {
    SetAsFloat(value.AsDouble());
  }
}

void TZQCFormula::GetDisplayText(std::string& text) const {
  // An error code shows only while there is a formula; otherwise the number is formatted as usual.
  if (!formula_.empty()) {
    switch (error_) {
      case kValueError:
        text = messages::kValueError;
        return;
      case kNameError:
        text = messages::kNameError;
        return;
      case kDivZeroError:
        text = messages::kDivZeroError;
        return;
      case kCircularError:
        text = messages::kCircularError;
        return;
      default:
        break;
    }
  }
  TZQCDouble::GetDisplayText(text);
}

void TZQCFormula::ReadData(zqbase::Stream& stream) {
  TZQCDouble::ReadData(stream);
  formula_ = TZQManager::ReadString(stream);
  // Loaded formulas are not evaluated here, and any previous error is cleared.
  has_formula_ = !formula_.empty();
  error_ = kNoError;
}

void TZQCFormula::WriteData(zqbase::Stream& stream) {
  TZQCDouble::WriteData(stream);
  TZQManager::WriteString(stream, formula_);
}

// ---- Registration ----

void RegisterCellClasses(TZQManager& manager) {
  // Each class with the display formats it offers; TZQCStrings and TZQCPicture offer none.
  const std::vector<std::pair<TZQClass, std::vector<std::string>>> classes = {
      {&TZQCString::StaticClass(), {""}},
      {&TZQCStrings::StaticClass(), {}},
      {&TZQCInteger::StaticClass(), {"0", "0|s"}},
      {&TZQCDouble::StaticClass(),
       {"0", "0|s", "0.00", "0.00|s", "#,##0", "#,##0|s", "#,##0.00", "#,##0.00|s", "0.##%",
        "0.##%|s", "0.00%", "0.00%|s"}},
      {&TZQCCurrency::StaticClass(), {"$# ##0", "$# ##0|s", "$# ##0.00", "$# ##0.00|s"}},
      {&TZQCDateTime::StaticClass(),
       {"DD/MM/YYYY|c", "DD/MM/YY|c", "DD/MM|c", "MM/YYYY|c", "HH:MM:SS", "h:nn am/pm",
        "h:nn:ss am/pm", "h:nn", "h:nn:ss", "DD/MM/YYYY h:nn"}},
      {&TZQCBoolean::StaticClass(), {"True;False", "Yes;No"}},
      {&TZQCPicture::StaticClass(), {}},
      {&TZQCUrl::StaticClass(), {""}},
      {&TZQCGroup::StaticClass(), {"0"}},
      {&TZQCFormula::StaticClass(),
       {"0", "0|c", "0.00", "0.00|c", "#,##0", "#,##0|c", "#,##0.00", "#,##0.00|c", "0.##%",
        "0.##%|c", "0.00%", "0.00%|c"}},
  };
  // All classes go to the manager before any format list is filled, and to the general class
  // register last.
  for (const auto& entry : classes) manager.RegisterCellClass(entry.first);
  for (const auto& [cell_class, formats] : classes) {
    zqbase::StringList* list = manager.Formats(cell_class);
    // Registering twice must not repeat the formats: the positions are what
    // records store.
    if (list == nullptr || list->Count() != 0) continue;
    for (const std::string& format : formats) list->Add(format);
  }
  for (const auto& entry : classes) zqbase::RegisterClass(*entry.first);
}

}  // namespace zqengine
