// The formatting base of cells, ranges and styles. It knows the formatting
// vocabulary and the ten property groups, the rule by which a group is owned
// by the object or inherited from its based-on object, the copying of one
// group between objects, and the length-framed record every cell and style is
// stored in. The twelve property words live wherever a descendant keeps them
// and are reached only through ReadProp and WriteProp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zqbase/classes.h"
#include "zqbase/graphics.h"
#include "zqbase/stream.h"
#include "zqengine/helpers.h"
#include "zqengine/manager.h"
#include "zqengine/types.h"

namespace zqengine {

// A font with a change notification: the five values streams store (name,
// character set, style, height, colour) plus the pixels per inch of its size.
class TZQFont {
 public:
  TZQFont() = default;
  // A copy has the values but not the change handler, which belongs to the
  // object that owns the original.
  TZQFont(const TZQFont& other) : desc_(other.desc_) {}
  TZQFont& operator=(const TZQFont&) = delete;

  const zqbase::FontDesc& Desc() const { return desc_; }
  const std::string& Name() const { return desc_.name; }
  int32_t Charset() const { return desc_.charset; }
  int32_t Style() const { return desc_.style; }
  int32_t Height() const { return desc_.height; }
  int32_t Size() const { return desc_.SizeInPoints(); }
  zqbase::TColor Color() const { return desc_.color; }

  // Each setter notifies when the value changes.
  void SetName(const std::string& name);
  void SetCharset(int32_t charset);
  void SetStyle(int32_t style);
  void SetHeight(int32_t height);
  void SetSize(int32_t points);
  void SetColor(zqbase::TColor color);
  // Takes every value of `source` and always notifies.
  void Assign(const zqbase::FontDesc& source);
  void Assign(const TZQFont& source) { Assign(source.desc_); }

  std::function<void()> on_change;

 private:
  void Change(const zqbase::FontDesc& next);
  zqbase::FontDesc desc_;
};

class TZQPersistent : public zqbase::Persistent {
  ZQ_CLASS(TZQPersistent, zqbase::Persistent)

 public:
  // The bits of State.
  enum StateFlag : int {
    kEditing = 0,        // under an in-cell editor: control, layout and font changes are reported
    kRepaintQueued = 1,  // a repaint is already requested
    kWatched = 2,        // a window stands on it (a comment editor): its removal is reported
    kGroup = 3,        // stands for a group of cells: setters always apply; records carry the class
    kInheriting = 4,   // values are being inherited: nothing becomes owned
    kTextStale = 5,    // the cached display text is stale
    kAnchor = 6,       // anchors a merged area
    kCalcPending = 7,  // a formula awaits recalculation
  };

  explicit TZQPersistent(zqbase::Persistent* owner) : owner_(owner) {}
  ~TZQPersistent() override;
  TZQPersistent(const TZQPersistent&) = delete;
  TZQPersistent& operator=(const TZQPersistent&) = delete;

  // The object given at construction (a cell's row, a style's styler, ...).
  zqbase::Persistent* Owner() const { return owner_; }

  uint8_t State() const { return state_; }
  bool HasState(StateFlag flag) const { return (state_ >> flag) & 1; }
  void SetState(StateFlag flag, bool on) {
    const auto bit = static_cast<uint8_t>(1u << flag);
    state_ = on ? static_cast<uint8_t>(state_ | bit) : static_cast<uint8_t>(state_ & ~bit);
  }

  // ---- Overridable operations ----
  // When `source` is a TZQPersistent: Props empties, then every group is
  // applied from it in order; otherwise the assignment error.
  void Assign(const zqbase::Persistent* source) override;
  virtual TZQPersistent* GetBasedOn() const = 0;
  virtual void SetBasedOn(TZQPersistent* based_on) = 0;
  virtual TZQClass GetCellClass() const = 0;
  virtual void SetCellClass(TZQClass cell_class) = 0;
  // Property word `index` (0..11); `uniform` tells whether every cell
  // covered agrees.
  virtual int32_t ReadProp(int index, bool& uniform) const = 0;
  virtual void WriteProp(int index, int32_t word) = 0;
  virtual void SetLine(TZQSide side, const TZQLine& line);
  void SetLines(TZQSides sides, const TZQLine& line);
  // Marks `group` owned unless values are being inherited.
  virtual void Changed(TZQProp group, uint32_t detail);
  // Copies one group from `source`; a non-zero mask names the parts to copy
  // (the detail bits Changed reports).
  virtual void ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask);
  // This object or the nearest one it is based on that owns `group`; null
  // when none does.
  virtual TZQPersistent* OwnerOf(TZQProp group);
  virtual void ReadData(zqbase::Stream& stream);
  virtual void WriteData(zqbase::Stream& stream);
  virtual void GetDisplayText(std::string& text) const { text.clear(); }

  // ---- Groups and inheritance ----
  TZQProps Props() const { return props_; }
  // Inherits every group that changes: a group removed takes the values of
  // the nearest based-on object that owns it.
  void SetProps(TZQProps props);
  bool Owns(TZQProp group) const { return (props_ & PropBit(group)) != 0; }
  // Copies `group` from its owner when that is another object; nothing that
  // is copied becomes owned.
  void Inherit(TZQProp group, uint32_t mask);

  // ---- Records ----
  // A 32-bit length of the whole record, then WriteData.
  void WriteRecord(zqbase::Stream& stream);
  // Reads a record and leaves the stream at its end; false when its body
  // could not be read (what was read is kept). A length that cannot be a
  // record raises EZQGridError "Unknown ZQGrid stream format!".
  bool ReadRecord(zqbase::Stream& stream);

  // ---- Published properties ----
  int32_t PropWord(int index) const;
  TZQLayout Layout() const { return UnpackLayout(PropWord(kWordLayout)); }
  void SetLayout(const TZQLayout& layout);
  TZQHorzAlign HorzAlign() const { return Layout().horz_align; }
  void SetHorzAlign(TZQHorzAlign value);
  TZQVertAlign VertAlign() const { return Layout().vert_align; }
  void SetVertAlign(TZQVertAlign value);
  // An unsigned 16-bit value: only the low 16 bits of what is set are kept.
  int32_t Indent() const { return Layout().indent; }
  void SetIndent(int32_t value);
  TZQWrapMode WrapMode() const { return Layout().wrap_mode; }
  void SetWrapMode(TZQWrapMode value);

  zqbase::TColor Color() const { return PropWord(kWordColor); }
  void SetColor(zqbase::TColor color) { WriteProp(kWordColor, color); }
  TZQFrame Frame() const { return static_cast<TZQFrame>(PropWord(kWordFrame) & 0xFF); }
  void SetFrame(TZQFrame frame) { WriteProp(kWordFrame, frame); }
  TZQCellStyles Styles() const { return static_cast<TZQCellStyles>(PropWord(kWordStyles) & 0xFF); }
  void SetStyles(TZQCellStyles styles) { WriteProp(kWordStyles, styles); }

  // The sides with a line, where every cell covered agrees.
  TZQSides Sides() const;
  // Sides added get a one-pixel black line, sides removed lose theirs,
  // the others keep what they have.
  void SetSides(TZQSides sides);
  TZQLine GetLine(TZQSide side) const { return UnpackLine(PropWord(side)); }

  // The font, created on first use; created by this read, it first takes the
  // inherited font values.
  TZQFont& Font();
  // Takes the values of `font`; null acts like reading Font.
  void SetFont(const TZQFont* font);
  bool HasFont() const { return font_ != nullptr; }

  int32_t Editor() const { return editor_; }
  // An index outside the editors registered for the cell class becomes 0.
  void SetEditor(int32_t editor);
  // The display format, optionally followed by "|" and an editor hint.
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& format);
  std::string DisplayFormat() const { return TextBefore(format_, '|'); }
  std::string EditorHint() const;

 protected:
  bool AlwaysApply() const { return HasState(kGroup); }
  // Direct stores, without the setters' checks and reports.
  void StoreEditor(int32_t editor) { editor_ = editor; }
  void StoreFormat(const std::string& format) { format_ = format; }
  void StoreProps(TZQProps props) { props_ = props; }
  // While ReadRecord reads the body: where the record ends, so a tail whose
  // length only the frame tells can be kept whole; -1 otherwise.
  int64_t RecordEnd() const { return record_end_; }
  // The groups whose parts follow the props in a record (font and control
  // here). ReadData reports a group read once it has applied a part of it;
  // a record that fails gives up the groups it claimed but holds nothing
  // of, so what was loaded saves as it was loaded.
  virtual TZQProps GroupsWithParts() const;
  void GroupRead(TZQProp group) { unread_ &= static_cast<TZQProps>(~PropBit(group)); }

 private:
  TZQFont& CreateFont(bool inherit);
  void WriteLayoutPart(const TZQLayout& layout, uint32_t detail);

  zqbase::Persistent* owner_;
  std::unique_ptr<TZQFont> font_;
  int32_t editor_ = 0;
  uint8_t state_ = 0;
  TZQProps props_ = 0;
  std::string format_;
  int64_t record_end_ = -1;
  // While ReadData runs: the groups claimed whose parts are not read yet.
  TZQProps unread_ = 0;
};

// Marks an object as inheriting (kInheriting) while it lives, and gives the
// flag back its earlier value when it goes, on every way out.
class InheritingScope {
 public:
  explicit InheritingScope(TZQPersistent& object)
      : object_(object), was_inheriting_(object.HasState(TZQPersistent::kInheriting)) {
    object_.SetState(TZQPersistent::kInheriting, true);
  }
  ~InheritingScope() { object_.SetState(TZQPersistent::kInheriting, was_inheriting_); }
  InheritingScope(const InheritingScope&) = delete;
  InheritingScope& operator=(const InheritingScope&) = delete;

 private:
  TZQPersistent& object_;
  bool was_inheriting_;
};

// Whether `info` is the style base class or one of its descendants; only a
// style passes its border on.
bool IsStyleClass(const zqbase::ClassInfo& info);

}  // namespace zqengine
