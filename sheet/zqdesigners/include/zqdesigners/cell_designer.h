// The cell designer: the modal property sheet for one style-bearing object
// (a range or selection, a base style, a named style). It records which
// property groups the user changed and writes only those on OK or Apply.
//
// The form holds the frame every designer shares (the page control with its
// six pages, the OK, Cancel and Apply buttons, the change set and the apply
// protocol) and the ten property groups on those pages. A group is read and
// written as one unit: writing it gives every cell of a range the values the
// form shows, so a group the user did not touch is never written.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "uikitcmds/form.h"
#include "zqengine/props.h"

namespace jxctrls {
class TJXColorBox;
class TJXColorEdit;
class TJXEdit;
class TJXFontBox;
class TJXFontOutlineBox;
class TJXFontSizeBox;
}  // namespace jxctrls

namespace zqdesigners {

class BordersBox;

// A format text is a display part, a vertical bar and an edit part. The
// display part is what comes before the first bar (the whole text without
// one); the edit part what follows it, lower-cased (empty without one).
std::string DisplayPart(const std::string& format);
std::string EditPart(const std::string& format);
// display + "|" + edit, or the empty text when both are empty.
std::string JoinFormat(const std::string& display, const std::string& edit);
// The edit part the number-edit page builds: `edit` without its first "s"
// and first "f"; just "s" with the spinner; then "f" with formulas.
std::string NumEditPart(const std::string& edit, bool spinner, bool formula);
// The edit part the date-edit page builds: fields 0 date and time, 1 date
// only ("d"), 2 time only ("t"); "c" added with the calendar.
std::string DateTimeEditPart(int fields, bool calendar);
// The sample a display format gives for a cell class: numbers format
// 123456789, dates and times the current moment, booleans nothing, any
// other class the text "Sample" through the format as an edit mask.
std::string FormatSampleText(zqengine::TZQClass cell_class, const std::string& display);
// A class name as the lists show it: without the first `prefix` characters.
QString ClassCaption(zqengine::TZQClass cls, int prefix);

// Property groups, as bits of the change set. Bits 0 to 8 follow the
// property kinds; bit 9 marks the base-style colours.
enum TZQDesignGroup : int {
  dgBasedOn,
  dgControl,
  dgLayout,
  dgColor,
  dgFont,
  dgBorder,
  dgFrame,
  dgStyles,
  dgValue,
  dgBaseColors,
};
inline constexpr int kDesignGroupCount = 10;
using TZQDesignGroups = uint16_t;
inline constexpr TZQDesignGroups GroupBit(int group) {
  return static_cast<TZQDesignGroups>(1u << group);
}

// The pages by index, as the dialog components' options name them.
enum TZQDesignerPage : int {
  dpControl,
  dpLayout,
  dpColor,
  dpFont,
  dpBorder,
  dpBasedOn,
};
inline constexpr int kDesignerPageCount = 6;

class TZQCellDesigner : public uikitcmds::TForm {
 public:
  explicit TZQCellDesigner(QWidget* parent = nullptr);

  zqengine::TZQPersistent* Object() const { return object_; }
  // Loads `object` (nullptr: none) into the form and clears the change set.
  void SetObject(zqengine::TZQPersistent* object);

  TZQDesignGroups Modified() const { return modified_; }
  virtual void SetModifiedGroups(TZQDesignGroups groups);
  // Adds `group` to the change set (every edit of the user ends here).
  void MarkModified(int group) { SetModifiedGroups(modified_ | GroupBit(group)); }
  // Writes the changed groups in ascending order, then clears the set and
  // reports through OnApply; does nothing when nothing changed.
  virtual void Apply();

  QTabWidget* Pages() const { return pages_; }
  QWidget* Page(int index) const;

  // The working copy of the eight lines, and what a side switched on gets.
  const std::array<zqengine::TZQLine, zqengine::kSideCount>& Sides() const { return sides_; }
  // Every side in `sides` gets the current width and colour (on) or no line.
  void SetSides(zqengine::TZQSides sides, bool on);
  QWidget* BordersPreview() const;
  // The cell class chosen (null: none), and choosing one as the class list
  // does: the editors and formats are reloaded, and the class, editor and
  // format are written by the next apply.
  zqengine::TZQClass CellClass() const { return cell_class_; }
  void ChooseCellClass(zqengine::TZQClass cell_class);
  // The working format text, and giving it a new one (marks the control
  // group and the display format as edited).
  const std::string& FormatText() const { return format_; }
  void SetFormat(const std::string& format);

  QPushButton* OKButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ApplyButton() const { return apply_; }

  // Called after an apply that wrote something, with the form as sender.
  std::function<void(QObject* sender)> OnApply;

 protected:
  void Build() override;
  void FormCreate() override;
  // Object -> form and form -> object for one group (0 to 9).
  virtual void ReadProps(int group);
  virtual void WriteProps(int group);
  // The fill-colour group and the font boxes, for descendants that restyle
  // the inherited form.
  QGroupBox* FillColorGroup() const { return fill_group_; }
  jxctrls::TJXFontBox* FontBox() const { return fonts_; }
  jxctrls::TJXFontOutlineBox* OutlineBox() const { return outlines_; }
  jxctrls::TJXFontSizeBox* SizeBox() const { return sizes_; }

 private:
  void BuildControlPage();
  void BuildLayoutPage();
  void BuildColorPage();
  void BuildFontPage();
  void BuildFrameGroup();
  void BuildBorderGroup();
  void BuildBasedOnPage();
  void UpdateSideButtons();
  void LayoutChanged();
  void StylesChanged();
  void SelectFrame(int tag);
  // Pages are usable exactly while an object is loaded. Only the six pages
  // of this form follow the object: a descendant's own pages are its own.
  void EnablePages();

  // Control group.
  void LoadCellClasses();
  void ReadControl();
  void WriteControl();
  void SelectCellClass(int index);
  void LoadEditClasses();
  void EditClassChanged();
  void UpdateEditFormat();
  void LoadFormats();
  void UpdateSample();
  void CBFormatChange(const QString& display);
  void SetEditPart(const std::string& edit);
  void SBManualClick();
  void NumEditEnter();
  void BuildNumFormat();
  void DateTimeEditEnter();
  void BuildDateTimeFormat();
  // Colour, font and base colours.
  void ColorsChange();
  void ShowFillColor();
  void FontChanged();
  void UpdateFontPreview();
  void ShowFontInList();
  void PanelTColorExit();
  void ReadFont();
  void WriteFont();
  void ReadBaseColors();
  void WriteBaseColors();
  // Based on and merging.
  void LoadBasedOn();
  void LBStylesClick();
  void WriteBasedOn();
  QCheckBox* MakeMergedBox(QWidget* parent);
  void UpdateMerged();
  void WriteMerged();

  zqengine::TZQPersistent* object_ = nullptr;
  TZQDesignGroups modified_ = 0;

  // Control page.
  QComboBox* cell_classes_ = nullptr;
  QGroupBox* format_group_ = nullptr;
  QComboBox* cb_format_ = nullptr;
  QLineEdit* format_sample_ = nullptr;
  QComboBox* edit_classes_ = nullptr;
  QGroupBox* edit_format_group_ = nullptr;
  QTabWidget* edit_pages_ = nullptr;
  QCheckBox* cb_spinner_ = nullptr;
  QCheckBox* cb_formula_ = nullptr;
  QComboBox* cb_fields_ = nullptr;
  QCheckBox* cb_calendar_ = nullptr;
  zqengine::TZQClass cell_class_ = nullptr;
  std::string format_;
  // What the user edited since the last load: only these parts of the
  // control group are written. A class is written only when one was chosen,
  // so editing the format of a mixed range keeps every cell's class.
  bool class_touched_ = false;
  bool editor_touched_ = false;
  bool format_touched_ = false;
  // Set while an edit page copies the edit part into its boxes.
  bool syncing_edit_page_ = false;

  // Colour and font pages.
  QGroupBox* fill_group_ = nullptr;
  jxctrls::TJXColorBox* colors_ = nullptr;
  jxctrls::TJXFontBox* fonts_ = nullptr;
  QListWidget* font_list_ = nullptr;
  bool syncing_font_list_ = false;
  jxctrls::TJXFontOutlineBox* outlines_ = nullptr;
  jxctrls::TJXFontSizeBox* sizes_ = nullptr;
  QCheckBox* underline_ = nullptr;
  QCheckBox* strikeout_ = nullptr;
  QLabel* panel_preview_ = nullptr;
  QLabel* panel_error_ = nullptr;
  QLabel* label_error_text_ = nullptr;
  jxctrls::TJXColorEdit* et_color_ = nullptr;
  jxctrls::TJXColorEdit* ee_color_ = nullptr;
  zqbase::TColor preview_text_color_ = 0;

  // Based-on page.
  QListWidget* lb_styles_ = nullptr;
  QListWidget* cb_style_props_ = nullptr;
  std::vector<zqengine::TZQPersistent*> based_on_items_;
  bool filling_styles_ = false;

  // Layout page, diverse group.
  QGroupBox* gb_other_ = nullptr;
  QCheckBox* cb_merged_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;

  // Layout page.
  QComboBox* h_align_ = nullptr;
  QComboBox* v_align_ = nullptr;
  QComboBox* wrap_mode_ = nullptr;
  jxctrls::TJXEdit* indent_ = nullptr;
  // The five cell styles the form edits, in TZQCellStyle terms.
  std::vector<std::pair<QCheckBox*, zqengine::TZQCellStyle>> styles_;
  // Border page, border group.
  std::array<zqengine::TZQLine, zqengine::kSideCount> sides_{};
  int line_width_ = 1;
  zqbase::TColor line_color_ = 0;  // black
  std::array<QToolButton*, zqengine::kSideCount> side_buttons_{};
  BordersBox* borders_box_ = nullptr;
  jxctrls::TJXColorEdit* el_color_ = nullptr;
  QLabel* label_grid_lines_ = nullptr;
  jxctrls::TJXColorEdit* eg_color_ = nullptr;
  // Border page, frame group: one button per frame kind, tag = TZQFrame.
  QButtonGroup* frames_ = nullptr;
  int frame_tag_ = zqengine::frNone;
};

}  // namespace zqdesigners
