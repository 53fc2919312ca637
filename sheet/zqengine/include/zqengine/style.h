// Styles: stored sets of cell formatting that are not cells. TZQProStyle
// keeps the twelve property words itself; TZQBaseStyle is one of the two
// styles a sheet owns (the defaults of its body and of its title sectors);
// TZQStyle is a named style of a styler; TZQStyler owns named styles and
// knows the sheets that use it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/compstream.h"
#include "zqengine/props.h"

namespace zqengine {

class TZQSheet;
class TZQStyler;

class TZQProStyle : public TZQPersistent {
  ZQ_CLASS(TZQProStyle, TZQPersistent)

 public:
  // Every setter applies; the class is the first one registered, with the
  // first of its display formats; all words 0 and nothing owned.
  explicit TZQProStyle(zqbase::Persistent* owner);

  const std::array<int32_t, kWordCount>& Words() const { return words_; }
  // A style has no parent.
  TZQPersistent* GetBasedOn() const override { return nullptr; }
  void SetBasedOn(TZQPersistent*) override {}
  TZQClass GetCellClass() const override { return cell_class_; }
  // Stores the class, resets the editor to 0 and reports prControl (1).
  void SetCellClass(TZQClass cell_class) override;
  int32_t ReadProp(int index, bool& uniform) const override;
  // Stores and reports: prBorder for the lines, prColor, prFrame, and
  // prStyles for both the cell styles and the layout word.
  void WriteProp(int index, int32_t word) override;
  // The formatting, then the twelve words (no notification on reading).
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

 private:
  std::array<int32_t, kWordCount> words_{};
  TZQClass cell_class_ = nullptr;
};

// The defaults of the cells of a sheet's body (client) or of its three title
// sectors. It owns every group for good, so nothing it is told marks or
// inherits anything; its words become the defaults of the sectors' tables.
class TZQBaseStyle : public TZQProStyle {
  ZQ_CLASS(TZQBaseStyle, TZQProStyle)

 public:
  TZQBaseStyle(TZQSheet* sheet, bool is_client);

  TZQSheet* Sheet() const { return sheet_; }
  bool IsClient() const { return is_client_; }
  zqbase::TColor ErrorColor() const { return error_color_; }
  void SetErrorColor(zqbase::TColor color);
  zqbase::TColor LinesColor() const { return lines_color_; }
  void SetLinesColor(zqbase::TColor color);

  // Stores, then pushes the word into the served sectors' tables as their
  // default and reports each sector changed.
  void WriteProp(int index, int32_t word) override;
  // Marks the sheet modified; except for colour, border and frame, every
  // cell of the served sectors re-inherits the group.
  void Changed(TZQProp group, uint32_t detail) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;
  std::string GetNamePath() const override;

 private:
  template <typename Action>
  void ForServedSectors(Action action);

  TZQSheet* sheet_;
  bool is_client_;
  zqbase::TColor error_color_ = 0x0000FF;
  zqbase::TColor lines_color_ = 0;
};

// A named style of a styler. Cells based on it follow its changes in every
// sheet of the styler.
class TZQStyle : public TZQProStyle {
  ZQ_CLASS(TZQStyle, TZQProStyle)

 public:
  // Appends itself to the styler's list (when there is a styler).
  explicit TZQStyle(TZQStyler* styler);
  // Leaves the list; cells of every sheet of the styler that are based on it
  // lose it; the styler reports a change.
  ~TZQStyle() override;

  TZQStyler* Styler() const { return styler_; }
  const std::string& Alias() const { return alias_; }
  // Raises EZQGridError "Style named "%s" already exists!" when a sibling
  // has the alias (exact comparison); keeps the old alias then.
  void SetAlias(const std::string& alias);
  // The position in the styler's list (what cell records store); -1 alone.
  int32_t Index() const;

  // Marks the group owned; cells based on the style re-inherit it; the
  // styler reports a change.
  void Changed(TZQProp group, uint32_t detail) override;
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;
  std::string GetNamePath() const override;

 private:
  friend class TZQStyler;
  TZQStyler* styler_;
  std::string alias_;
};

// A list of named styles shared by sheets.
class TZQStyler : public zqbase::Component, public zqbase::StreamedComponent {
 public:
  explicit TZQStyler(zqbase::Component* owner = nullptr);
  // Detaches every sheet (last first), then frees every style (last first).
  ~TZQStyler() override;
  static const zqbase::ClassInfo& StaticClass();
  const zqbase::ClassInfo& ClassType() const override { return StaticClass(); }

  int32_t StyleCount() const { return static_cast<int32_t>(styles_.size()); }
  TZQStyle* Style(int32_t index) const;
  int32_t SheetCount() const { return static_cast<int32_t>(sheets_.size()); }
  TZQSheet* Sheet(int32_t index) const;
  // The first style whose alias is `alias` exactly, or null.
  TZQStyle* FindStyle(const std::string& alias) const;
  // The style of that alias, or a new one (reporting a change).
  TZQStyle* AddStyle(const std::string& alias);
  // Fires OnChange, then sets Modified.
  void Changed();
  bool Modified() const { return modified_; }
  // Fires OnModified when the value changes.
  void SetModified(bool modified);

  zqbase::NotifyEvent on_change;
  zqbase::NotifyEvent on_modified;

  // A styler streams its styles in the binary property "Styles" (written
  // when it has any): their count, then each style's data. Reading appends
  // to the styles there are; a duplicate alias ends the reading with its
  // error.
  void WriteProperties(zqbase::ComponentWriter&) override {}
  bool ReadProperty(const std::string&, zqbase::ComponentReader&) override { return false; }
  void DefineProperties(zqbase::Filer& filer) override;
  void WriteStyles(zqbase::Stream& stream);
  void ReadStyles(zqbase::Stream& stream);

 private:
  friend class TZQStyle;
  friend class TZQSheet;
  std::vector<TZQSheet*> sheets_;
  std::vector<TZQStyle*> styles_;
  bool modified_ = false;
  bool destroying_ = false;
};

}  // namespace zqengine
