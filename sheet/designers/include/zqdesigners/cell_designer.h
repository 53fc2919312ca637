// The cell designer: the modal property sheet for one style-bearing object
// (a range or selection, a base style, a named style). It records which
// property groups the user changed and writes only those on OK or Apply.
//
// The form holds the frame every designer shares (the page control with its
// six pages, the OK, Cancel and Apply buttons, the change set and the apply
// protocol) and the layout, styles and frame groups. A group is read and
// written as one unit: writing it gives every cell of a range the values the
// form shows, so a group the user did not touch is never written.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "commands/form.h"
#include "zqengine/props.h"

namespace zqdesign {

class BordersBox;

// Property groups, as bits of the change set. Bits 0 to 8 follow the
// property kinds; bit 9 marks the base-style colours.
enum TZQDesignGroup : int {
  dgBasedOn, dgControl, dgLayout, dgColor, dgFont, dgBorder, dgFrame, dgStyles, dgValue,
  dgBaseColors,
};
inline constexpr int kDesignGroupCount = 10;
using TZQDesignGroups = uint16_t;
inline constexpr TZQDesignGroups GroupBit(int group) {
  return static_cast<TZQDesignGroups>(1u << group);
}

// The pages by index, as the dialog components' options name them.
enum TZQDesignerPage : int {
  dpControl, dpLayout, dpColor, dpFont, dpBorder, dpBasedOn,
};
inline constexpr int kDesignerPageCount = 6;

class TZQCellDesigner : public uikit::TForm {
 public:
  explicit TZQCellDesigner(QWidget* parent = nullptr);

  zq::TZQPersistent* Object() const { return object_; }
  // Loads `object` (nullptr: none) into the form and clears the change set.
  void SetObject(zq::TZQPersistent* object);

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
  const std::array<zq::TZQLine, zq::kSideCount>& Sides() const { return sides_; }
  // Every side in `sides` gets the current width and colour (on) or no line.
  void SetSides(zq::TZQSides sides, bool on);
  QWidget* BordersPreview() const;
  QPushButton* OKButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ApplyButton() const { return apply_; }

  // Called after an apply that wrote something, with the form as sender.
  std::function<void(QObject* sender)> OnApply;

 protected:
  void Build() override;
  void FormCreate() override;
  // Object -> form and form -> object for one group; the base reads and
  // writes nothing.
  virtual void ReadProps(int group);
  virtual void WriteProps(int group);

 private:
  void BuildLayoutPage();
  void BuildFrameGroup();
  void BuildBorderGroup();
  void UpdateSideButtons();
  void LayoutChanged();
  void StylesChanged();
  void SelectFrame(int tag);
  // Pages are usable exactly while an object is loaded.
  void EnablePages();

  zq::TZQPersistent* object_ = nullptr;
  TZQDesignGroups modified_ = 0;
  QTabWidget* pages_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;

  // Layout page.
  QComboBox* h_align_ = nullptr;
  QComboBox* v_align_ = nullptr;
  QComboBox* wrap_mode_ = nullptr;
  QSpinBox* indent_ = nullptr;
  // The five cell styles the form edits, in TZQCellStyle terms.
  std::vector<std::pair<QCheckBox*, zq::TZQCellStyle>> styles_;
  // Border page, border group.
  std::array<zq::TZQLine, zq::kSideCount> sides_{};
  int line_width_ = 1;
  zq::TColor line_color_ = 0;  // black
  std::array<QToolButton*, zq::kSideCount> side_buttons_{};
  BordersBox* borders_box_ = nullptr;
  // Border page, frame group: one button per frame kind, tag = TZQFrame.
  QButtonGroup* frames_ = nullptr;
  int frame_tag_ = zq::frNone;
};

}  // namespace zqdesign
