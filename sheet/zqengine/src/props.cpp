// The formatting base: fonts with change notification, owned and inherited
// property groups, group copying, the published properties over the
// property words, and the length-framed record.
#include "zqengine/props.h"

#include <vector>

#include "zqbase/exceptions.h"
#include "zqbase/text.h"
#include "zqengine/errors.h"

using zqbase::TColor;

namespace zqengine {

// ---- TZQFont ----

void TZQFont::Change(const zqbase::FontDesc& next) {
  // An unchanged description fires no notification. Each setter below copies the description,
  // changes one field and goes through here, so on_change fires only on a real change.
  if (next == desc_) return;
  desc_ = next;
  if (on_change) on_change();
}

void TZQFont::SetName(const std::string& name) {
  zqbase::FontDesc next = desc_;
  next.name = name;
  Change(next);
}

void TZQFont::SetCharset(int32_t charset) {
  zqbase::FontDesc next = desc_;
  next.charset = charset;
  Change(next);
}

void TZQFont::SetStyle(int32_t style) {
  zqbase::FontDesc next = desc_;
  next.style = style;
  Change(next);
}

void TZQFont::SetHeight(int32_t height) {
  zqbase::FontDesc next = desc_;
  next.height = height;
  Change(next);
}

void TZQFont::SetSize(int32_t points) {
  zqbase::FontDesc next = desc_;
  next.SetSizeInPoints(points);
  Change(next);
}

void TZQFont::SetColor(TColor color) {
  zqbase::FontDesc next = desc_;
  next.color = color;
  Change(next);
}

// Unlike the setters, Assign notifies even when the description is the same.
void TZQFont::Assign(const zqbase::FontDesc& source) {
  desc_ = source;
  if (on_change) on_change();
}

// ---- TZQPersistent ----

bool IsStyleClass(const zqbase::ClassInfo& info) {
  // Walks the parent chain, so the class itself or any ancestor named TZQProStyle counts.
  for (const zqbase::ClassInfo* c = &info; c != nullptr; c = c->parent) {
    if (c->name == "TZQProStyle") return true;
  }
  return false;
}

TZQPersistent::~TZQPersistent() = default;

int32_t TZQPersistent::PropWord(int index) const {
  // The uniform flag is read and discarded; only the word is returned.
  bool uniform = true;
  return ReadProp(index, uniform);
}

void TZQPersistent::SetLine(TZQSide side, const TZQLine& line) { WriteProp(side, PackLine(line)); }

void TZQPersistent::SetLines(TZQSides sides, const TZQLine& line) {
  // Bit n of `sides` selects side n, and every selected side gets the same line.
  for (int side = 0; side < kSideCount; ++side) {
    if (sides & (1u << side)) SetLine(static_cast<TZQSide>(side), line);
  }
}

void TZQPersistent::Changed(TZQProp group, uint32_t /*detail*/) {
  // Writes made while inheriting do not claim the group. Groups above 15 get no bit, matching the
  // 16 bits WriteData stores for props_.
  if (HasState(kInheriting) || group > 15) return;
  props_ |= PropBit(group);
}

TZQPersistent* TZQPersistent::OwnerOf(TZQProp group) {
  // A based-on chain that loops back finds no owner instead of hanging.
  std::vector<const TZQPersistent*> seen;
  // The object itself is checked first, so an object that owns the group returns itself. Each step
  // scans `seen`, so the cost grows with the square of the chain length.
  for (TZQPersistent* o = this; o != nullptr; o = o->GetBasedOn()) {
    for (const TZQPersistent* s : seen) {
      if (s == o) return nullptr;
    }
    if (o->Owns(group)) return o;
    seen.push_back(o);
  }
  return nullptr;
}

void TZQPersistent::Inherit(TZQProp group, uint32_t mask) {
  TZQPersistent* owner = OwnerOf(group);
  // There is nothing to copy when no object owns the group or this object owns it itself.
  if (owner == nullptr || owner == this) return;
  const InheritingScope inheriting(*this);
  ApplyGroup(owner, group, mask);
}

void TZQPersistent::SetProps(TZQProps props) {
  if (props == props_) return;
  // XOR gives the groups that were toggled. For example, 0b0101 changing to 0b0110 toggles groups
  // 0 and 1. props_ is set first, so a newly claimed group finds itself as owner and copies
  // nothing, while a released group copies from its based-on owner.
  const TZQProps changed = props ^ props_;
  props_ = props;
  for (int g = 0; g < kPropCount; ++g) {
    if (changed & (1u << g)) Inherit(static_cast<TZQProp>(g), 0);
  }
}

void TZQPersistent::Assign(const zqbase::Persistent* source) {
  auto* other = dynamic_cast<const TZQPersistent*>(source);
  if (other == nullptr) {
    zqbase::Persistent::Assign(source);
    return;
  }
  if (other == this) return;  // emptying Props first would lose what it owns
  // Reading the source may create its font, as reading any property does.
  auto* from = const_cast<TZQPersistent*>(other);
  // props_ starts empty. The setters that ApplyGroup calls and that report through Changed claim
  // their groups again.
  props_ = 0;
  for (int g = 0; g < kPropCount; ++g) ApplyGroup(from, static_cast<TZQProp>(g), 0);
}

// A mask of 0 copies the whole group; otherwise its bits pick the parts, matching the detail
// values the setters pass to Changed.
void TZQPersistent::ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) {
  switch (group) {
    case prBasedOn:
      SetBasedOn(source->GetBasedOn());
      break;
    case prControl: {
      const TZQClass cell_class = source->GetCellClass();
      // Editor and format are copied only when the class was taken over. An editor index is
      // checked against the current class's editor count, so it means nothing under another class.
      if (mask == 0) {
        SetCellClass(cell_class);
        if (GetCellClass() == cell_class) {
          SetEditor(source->Editor());
          SetFormat(source->Format());
        }
        break;
      }
      if (mask & 1) SetCellClass(cell_class);
      if (GetCellClass() != cell_class) break;
      if (mask & 2) SetEditor(source->Editor());
      if (mask & 4) SetFormat(source->Format());
      break;
    }
    case prLayout: {
      if (mask == 0) {
        SetLayout(source->Layout());
        break;
      }
      const TZQLayout from = source->Layout();
      if (mask & 1) SetHorzAlign(from.horz_align);
      if (mask & 2) SetVertAlign(from.vert_align);
      if (mask & 4) SetIndent(from.indent);
      if (mask & 8) SetWrapMode(from.wrap_mode);
      break;
    }
    case prColor:
      SetColor(source->Color());
      break;
    case prFont: {
      TZQFont& from = source->Font();
      TZQFont& to = Font();
      // Bits 0x10 to 0x80 select name, size, colour and charset; bits 0..3 copy single style bits.
      // For example, mask 0x03 with this style 0b1100 and the source style 0b0101 gives 0b1101.
      if (mask == 0) {
        to.Assign(from);
        break;
      }
      if (mask & 0x10) to.SetName(from.Name());
      if (mask & 0x40) to.SetColor(from.Color());
      if (mask & 0x80) to.SetCharset(from.Charset());
      if (mask & 0x20) to.SetSize(from.Size());
      int32_t style = to.Style();
      for (uint32_t bit = 0; bit < 4; ++bit) {
        if (mask & (1u << bit)) style = (style & ~(1 << bit)) | (from.Style() & (1 << bit));
      }
      to.SetStyle(style);
      break;
    }
    case prBorder:
      // Borders are copied only from style classes, and only the sides whose word is nonzero and
      // uniform.
      if (!IsStyleClass(source->ClassType())) break;
      for (int side = 0; side < kSideCount; ++side) {
        if (source->Sides() & (1u << side)) {
          SetLine(static_cast<TZQSide>(side), source->GetLine(static_cast<TZQSide>(side)));
        }
      }
      break;
    case prFrame:
      SetFrame(source->Frame());
      break;
    case prStyles:
      SetStyles(source->Styles());
      break;
    case prValue:
    case prHint:
      break;  // the value and cell classes copy these
  }
}

void TZQPersistent::WriteLayoutPart(const TZQLayout& layout, uint32_t detail) {
  // Each layout setter rewrites the whole packed word; `detail` names the part that changed.
  WriteProp(kWordLayout, PackLayout(layout));
  Changed(prLayout, detail);
}

void TZQPersistent::SetLayout(const TZQLayout& layout) { WriteLayoutPart(layout, 0); }

void TZQPersistent::SetHorzAlign(TZQHorzAlign value) {
  TZQLayout layout = Layout();
  // AlwaysApply forces the write even when the value is equal; the other setters here do the same.
  if (layout.horz_align == value && !AlwaysApply()) return;
  layout.horz_align = value;
  WriteLayoutPart(layout, 1);
}

void TZQPersistent::SetVertAlign(TZQVertAlign value) {
  TZQLayout layout = Layout();
  if (layout.vert_align == value && !AlwaysApply()) return;
  layout.vert_align = value;
  WriteLayoutPart(layout, 2);
}

void TZQPersistent::SetIndent(int32_t value) {
  // Only the low 16 bits are kept: 65537 becomes 1, and -1 becomes 65535.
  const auto indent = static_cast<uint16_t>(value & 0xFFFF);
  TZQLayout layout = Layout();
  if (layout.indent == indent && !AlwaysApply()) return;
  layout.indent = indent;
  WriteLayoutPart(layout, 4);
}

void TZQPersistent::SetWrapMode(TZQWrapMode value) {
  TZQLayout layout = Layout();
  if (layout.wrap_mode == value && !AlwaysApply()) return;
  layout.wrap_mode = value;
  WriteLayoutPart(layout, 8);
}

TZQSides TZQPersistent::Sides() const {
  TZQSides sides = 0;
  for (int side = 0; side < kSideCount; ++side) {
    bool uniform = true;
    // A side counts only when its word is nonzero and uniform.
    if (ReadProp(side, uniform) != 0 && uniform) sides |= static_cast<TZQSides>(1u << side);
  }
  return sides;
}

void TZQPersistent::SetSides(TZQSides sides) {
  const TZQSides old = Sides();
  for (int side = 0; side < kSideCount; ++side) {
    const uint32_t bit = 1u << side;
    // A side that is newly added gets a black 1-pixel line, and a side that is removed gets word
    // 0. Sides present in both keep their line.
    if ((sides & bit) && !(old & bit)) {
      SetLine(static_cast<TZQSide>(side), MakeLine(zqbase::clBlack, 1));
    } else if (!(sides & bit) && (old & bit)) {
      WriteProp(side, 0);
    }
  }
}

TZQFont& TZQPersistent::CreateFont(bool inherit) {
  // Replaces any font already held.
  font_ = std::make_unique<TZQFont>();
  // The inherited values arrive before the handler is hooked, so they do
  // not count as a change of this object's own font.
  if (inherit) Inherit(prFont, 0);
  font_->on_change = [this] { Changed(prFont, 0); };
  return *font_;
}

TZQFont& TZQPersistent::Font() {
  // The font is created on first use, with its values inherited.
  if (font_ != nullptr) return *font_;
  return CreateFont(true);
}

void TZQPersistent::SetFont(const TZQFont* font) {
  if (font == nullptr) {
    // A null font still makes sure that a font exists, with inherited values.
    Font();
    return;
  }
  // A font created here skips inheriting, because the given font's values overwrite it at once.
  if (font_ == nullptr) CreateFont(false);
  font_->Assign(*font);
}

void TZQPersistent::SetEditor(int32_t editor) {
  // An index outside the current class's editor range becomes 0.
  if (editor < 0 || editor >= GetManager().EditorCount(GetCellClass())) editor = 0;
  if (editor == editor_ && !AlwaysApply()) return;
  editor_ = editor;
  Changed(prControl, 2);
}

void TZQPersistent::SetFormat(const std::string& format) {
  if (format == format_ && !AlwaysApply()) return;
  format_ = format;
  SetState(kTextStale, true);
  Changed(prControl, 4);
}

// Returns the lower-cased part of the format after '|'.
std::string TZQPersistent::EditorHint() const { return zqbase::LowerCase(TextAfter(format_, '|')); }

// ---- Records ----

namespace {

// The position of `format` in the class's display-format list, matched
// exactly (a user's "h:nn AM/PM" is not the built-in "h:nn am/pm"); -1 when
// absent.
int32_t FormatIndex(TZQClass cell_class, const std::string& format) {
  const zqbase::StringList* list = GetManager().Formats(cell_class);
  // A class without a format list never matches.
  if (list == nullptr) return -1;
  for (int i = 0; i < list->Count(); ++i) {
    if ((*list)[i] == format) return i;
  }
  return -1;
}

}  // namespace

void TZQPersistent::WriteData(zqbase::Stream& stream) {
  // props_ is stored in 16 bits. The font part comes first, then the control part, in the same
  // order that ReadData reads them.
  stream.WriteI16(static_cast<int16_t>(props_));
  if (Owns(prFont)) {
    const TZQFont& font = Font();
    TZQManager::WriteString(stream, font.Name());
    stream.WriteI32(font.Charset());
    stream.WriteI32(font.Style());
    stream.WriteI32(font.Height());
    stream.WriteI32(font.Color());
  }
  if (Owns(prControl)) {
    // The class id is written only for objects in the kGroup state.
    if (HasState(kGroup)) stream.WriteI32(TZQManager::ClassId(GetCellClass()));
    stream.WriteI32(editor_);
    const int32_t index = FormatIndex(GetCellClass(), format_);
    // A known format is written as its index alone. Any other format is written as -1 followed by
    // the string itself.
    stream.WriteI32(index);
    if (index < 0) TZQManager::WriteString(stream, format_);
  }
}

TZQProps TZQPersistent::GroupsWithParts() const { return PropBit(prFont) | PropBit(prControl); }

void TZQPersistent::ReadData(zqbase::Stream& stream) {
  props_ = static_cast<TZQProps>(stream.ReadI16());
  // unread_ marks the groups with parts whose values have not been applied yet. GroupRead is
  // called after each applied part, and ReadRecord drops from props_ whatever bits remain on
  // failure.
  unread_ = props_ & GroupsWithParts();
  if (Owns(prFont)) {
    std::string name = TZQManager::ReadString(stream);
    const int32_t charset = stream.ReadI32();
    const int32_t style = stream.ReadI32();
    const int32_t height = stream.ReadI32();
    const int32_t color = stream.ReadI32();
    // All five font values are read before any is applied, so a short stream raises before the
    // font changes.
    TZQFont& font = Font();
    font.SetName(name);
    font.SetCharset(charset);
    font.SetStyle(style);
    font.SetHeight(height);
    font.SetColor(color);
    GroupRead(prFont);
  }
  if (Owns(prControl)) {
    // The parts are applied as they are read: once one is, the group holds
    // what was read.
    if (HasState(kGroup)) {
      const int32_t id = stream.ReadI32();
      TZQClass cell_class = GetManager().ClassById(id);
      // Id 0 is how a record says "no class"; any other unknown id is a
      // class this program does not have.
      if (cell_class == nullptr && id != 0) RaiseGridError(messages::kUnknownStreamFormat);
      SetCellClass(cell_class);
      GroupRead(prControl);
    }
    SetEditor(stream.ReadI32());
    GroupRead(prControl);
    const int32_t index = stream.ReadI32();
    if (index >= 0) {
      const zqbase::StringList* list = GetManager().Formats(GetCellClass());
      if (list == nullptr || index >= list->Count()) {
        throw zqbase::EListError(
            zqbase::Format(zqbase::messages::kListIndexError, {int64_t{index}}));
      }
      // An index past the class's list raises instead of picking a wrong format.
      SetFormat((*list)[index]);
    } else {
      SetFormat(TZQManager::ReadString(stream));
    }
  }
}

void TZQPersistent::WriteRecord(zqbase::Stream& stream) {
  const int64_t start = stream.Position();
  // A placeholder length is written first and patched once the data is written. The length
  // includes its own 4 bytes, so 10 data bytes give 14.
  stream.WriteI32(0);
  WriteData(stream);
  const int64_t end = stream.Position();
  stream.SetPosition(start);
  stream.WriteI32(static_cast<int32_t>(end - start));
  stream.SetPosition(end);
}

bool TZQPersistent::ReadRecord(zqbase::Stream& stream) {
  const int64_t start = stream.Position();
  const int32_t length = stream.ReadI32();
  // A record holds at least its length and cannot reach past the stream.
  if (length < 4 || length - 4 > stream.Remaining()) {
    RaiseGridError(messages::kUnknownStreamFormat);
  }
  bool ok = true;
  // While the record is read, RecordEnd() returns this end; the picture cell uses it to bound its
  // block.
  record_end_ = start + length;
  unread_ = 0;
  try {
    ReadData(stream);
  } catch (const zqbase::Exception&) {
    ok = false;
    // What was read is kept; a group whose parts the record lacked is not
    // claimed (its values were never applied).
    props_ &= static_cast<TZQProps>(~unread_);
  }
  unread_ = 0;
  record_end_ = -1;
  // The stream always moves to the record's end, so the next record starts in the right place
  // whether this one was read fully, partly or not at all.
  stream.SetPosition(start + length);
  return ok;
}

}  // namespace zqengine
