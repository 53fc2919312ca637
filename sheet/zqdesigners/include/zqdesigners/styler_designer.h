// The styler designer: the cell designer's pages applied to the named
// styles of one styler, plus a "Style" page to pick, add and delete styles
// by alias and to choose which property groups a style defines.
//
// The Style page stays usable while no style is loaded (the inherited pages
// are disabled then), so a name can always be typed and added, also into a
// styler that has no style yet.
#pragma once

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "zqdesigners/cell_designer.h"
#include "zqdesigners/cell_dialog.h"

namespace zqengine {
class TZQStyle;
class TZQStyler;
}  // namespace zqengine

namespace zqdesigners {

class StylePickBox;

// The index of the Style page, after the six inherited pages.
inline constexpr int kStylePage = kDesignerPageCount;

class TZQStylerDesigner : public TZQCellDesigner {
 public:
  explicit TZQStylerDesigner(QWidget* parent = nullptr);

  zqengine::TZQStyler* Styler() const { return styler_; }
  // Lists the styles of `styler` (nullptr: none) and loads the first.
  void SetStyler(zqengine::TZQStyler* styler);
  // The style being edited, or null.
  zqengine::TZQStyle* LoadedStyle() const;

  // The inherited rule, then the Includes marks: a group is checked when
  // the change set holds it or the loaded style defines it.
  void SetModifiedGroups(TZQDesignGroups groups) override;

 protected:
  void Build() override;

 private:
  void LoadStyles();
  void StylesChange();
  void StylesKeyPress(char16_t& key);
  void BAddClick();
  void BDeleteClick();
  void CBPropsClickCheck(int row);

  zqengine::TZQStyler* styler_ = nullptr;
  StylePickBox* styles_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QGroupBox* includes_ = nullptr;
  QListWidget* props_ = nullptr;
  bool setting_marks_ = false;
};

// Runs a styler designer on `styler` and frees it; true when it was closed
// with OK.
bool ShowStylerDesigner(zqengine::TZQStyler* styler);

// Runs the styler designer on a styler, with the options of the cell
// dialog; the Style page is never hidden, and the designer opens on the
// first visible inherited page.
class TZQStylerDialog : public TZQProCellDialog {
 public:
  using TZQProCellDialog::TZQProCellDialog;

  bool Execute(zqengine::TZQStyler* styler);

 protected:
  std::unique_ptr<TZQCellDesigner> CreateDesigner() override;
};

}  // namespace zqdesigners
