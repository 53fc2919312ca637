/*
 * Builds the styler designer on top of the cell designer. An added Style page holds a pick box of
 * the styler's style aliases, Add and Delete buttons, and an Includes list with one checkable row
 * per design group. Each change to the pick box runs StylesChange, which finds the matching style,
 * enables the buttons and makes that style the designer's object, so the inherited pages edit it.
 * SetModifiedGroups recomputes the Includes marks from the modified groups and the style's own
 * properties, and setting_marks_ keeps those marks made from code from counting as user toggles.
 * SetStyler fills the pick box created in Build.
 */
#include "zqdesigners/styler_designer.h"

#include <QLabel>

#include "jxctrls/pickbox.h"
#include "style_pick_box.h"
#include "uikit/guard.h"
#include "uikitcmds/prompt.h"
#include "zqdesigners/icons.h"
#include "zqengine/style.h"

namespace zqdesigners {
namespace {

// Row i of the Includes list stands for design group i + 1, so the order of these names fixes that
// mapping.
const char* const kIncludes[] = {"Control", "Layout", "Color", "Font", "Border", "Frame", "Styles"};
// Must equal the number of kIncludes entries; it bounds every row loop and check.
constexpr int kIncludeCount = 7;

}  // namespace

TZQStylerDesigner::TZQStylerDesigner(QWidget* parent) : TZQCellDesigner(parent) {}

void TZQStylerDesigner::Build() {
  TZQCellDesigner::Build();
  SetName("ZQStylerDesigner");
  setWindowIcon(FormIconOf(FormIcon::StylerDesigner));
  OKButton()->setText(QString::fromUtf8("确 定"));
  CancelButton()->setText(QString::fromUtf8("取 消"));
  ApplyButton()->setText(QString::fromUtf8("应 用"));
  FontBox()->SetItemHeight(16);
  OutlineBox()->SetItemHeight(16);
  SizeBox()->SetItemHeight(16);
  QGroupBox* fill = FillColorGroup();
  fill->resize(fill->width(), 192);

  auto* page = new QWidget;
  page->setObjectName("PageStyle");
  Pages()->addTab(page, "Style");
  styles_ = new StylePickBox(page);
  styles_->setObjectName("Styles");
  styles_->setGeometry(5, 16, 249, 234);
  auto* label = new QLabel(QString::fromUtf8("别名"), page);
  label->setObjectName("LabelStyleName");
  label->setGeometry(5, 0, 100, 16);
  label->setBuddy(styles_);
  styles_->OnChange = [this] { StylesChange(); };
  styles_->OnKeyPress = [this](char16_t& key) { StylesKeyPress(key); };

  add_ = new QPushButton(QString::fromUtf8("添加(&A)"), page);
  add_->setObjectName("BAdd");
  add_->setGeometry(262, 16, 78, 25);
  add_->setAutoDefault(false);
  // Add is the default button, but the pick box swallows Enter, so Enter typed in the alias line
  // reaches Add only through StylesKeyPress.
  add_->setDefault(true);
  // Add stays off until the text names an alias that no style has.
  add_->setEnabled(false);
  connect(add_, &QPushButton::clicked, this, [this] { uikit::Guarded([&] { BAddClick(); }); });
  delete_ = new QPushButton(QString::fromUtf8("删除(&D)"), page);
  delete_->setObjectName("BDelete");
  delete_->setGeometry(262, 46, 78, 25);
  delete_->setAutoDefault(false);
  delete_->setEnabled(false);
  connect(delete_, &QPushButton::clicked, this,
          [this] { uikit::Guarded([&] { BDeleteClick(); }); });

  includes_ = new QGroupBox(" Includes ", page);
  includes_->setObjectName("GroupIncludes");
  includes_->setGeometry(262, 80, 78, 168);
  props_ = new QListWidget(includes_);
  props_->setObjectName("CBProps");
  props_->setGeometry(4, 16, 70, 146);
  for (const char* name : kIncludes) {
    auto* item = new QListWidgetItem(QString::fromLatin1(name), props_);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  // Only the user's toggles count; the marks set from code do not.
  connect(props_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!setting_marks_) uikit::Guarded([&] { CBPropsClickCheck(props_->row(item)); });
  });
  // Shown only while the text names an existing style.
  includes_->hide();

  Pages()->setCurrentIndex(kStylePage);
  SetActiveControl(styles_->EditLine());
}

zqengine::TZQStyle* TZQStylerDesigner::LoadedStyle() const {
  // Null while the object is not a style, for example after SetObject(nullptr).
  return dynamic_cast<zqengine::TZQStyle*>(Object());
}

void TZQStylerDesigner::SetModifiedGroups(TZQDesignGroups groups) {
  TZQCellDesigner::SetModifiedGroups(groups);
  // props_ is null until Build creates it; calls made before that only reach the base class.
  if (props_ == nullptr) return;
  zqengine::TZQStyle* style = LoadedStyle();
  setting_marks_ = true;
  for (int i = 0; i < kIncludeCount; ++i) {
    const int group = i + 1;
    // A row is checked when its group is edited and waiting for Apply, or when the style already
    // owns that property; row 2, for example, tests group 3 both ways.
    const bool defined = (groups & GroupBit(group)) != 0 ||
                         (style != nullptr && style->Owns(static_cast<zqengine::TZQProp>(group)));
    props_->item(i)->setCheckState(defined ? Qt::Checked : Qt::Unchecked);
  }
  setting_marks_ = false;
}

void TZQStylerDesigner::SetStyler(zqengine::TZQStyler* styler) {
  // Setting the same styler again keeps the current pick instead of reloading.
  if (styler == styler_) return;
  styler_ = styler;
  LoadStyles();
}

void TZQStylerDesigner::LoadStyles() {
  styles_->setUpdatesEnabled(false);
  styles_->Clear();
  if (styler_ != nullptr && styler_->StyleCount() > 0) {
    for (int32_t i = 0; i < styler_->StyleCount(); ++i) {
      zqengine::TZQStyle* style = styler_->Style(i);
      styles_->AddItem(QString::fromStdString(style->Alias()), style);
    }
    styles_->SetItemIndex(0);
  } else {
    // With no styles the text is emptied, so the StylesChange below turns both buttons off and
    // clears the object.
    styles_->SetText(QString());
  }
  styles_->setUpdatesEnabled(true);
  // The first style is shown selected: load it, so what the box shows is
  // what the pages edit.
  StylesChange();
}

void TZQStylerDesigner::StylesChange() {
  const int index = styles_->ItemIndexOfText();
  // The lookup ignores case, so typing "money" while "Money" exists finds that row: Add goes off
  // and Delete comes on.
  add_->setEnabled(index < 0 && !styles_->Text().isEmpty() && styler_ != nullptr);
  delete_->setEnabled(index >= 0);
  SetObject(index >= 0 ? styles_->ItemObject(index) : nullptr);
  includes_->setVisible(index >= 0);
}

void TZQStylerDesigner::StylesKeyPress(char16_t& key) {
  // Enter adds only what the Add button would add; on an existing alias it does nothing.
  if (key == u'\r' && add_->isEnabled()) BAddClick();
}

void TZQStylerDesigner::BAddClick() {
  const QString text = styles_->Text();
  if (styler_ == nullptr || text.isEmpty()) return;
  zqengine::TZQStyle* style = styler_->AddStyle(text.toStdString());
  styles_->AddItem(text, style);
  // SetItemIndex reports no change, so the new style is loaded by the explicit StylesChange call.
  styles_->SetItemIndex(styles_->Count() - 1);
  StylesChange();
}

void TZQStylerDesigner::BDeleteClick() {
  zqengine::TZQStyle* style = LoadedStyle();
  if (style == nullptr) return;
  const QString alias = QString::fromStdString(style->Alias());
  const int answer = uikitcmds::GetPrompter().MessageBox(
      "Are you sure to delete style named " + alias + "?", "ZQStyler Designer",
      uikitcmds::mbOKCancel, uikitcmds::TMsgDlgType::mtConfirmation);
  if (answer != uikitcmds::mrOk) return;
  // The designer lets go of the style before the style is deleted below.
  SetObject(nullptr);
  // The edit line still shows the alias, so its row is found by text.
  styles_->DeleteItem(styles_->ItemIndexOfText());
  // The style leaves its styler and every cell based on it.
  delete style;
  StylesChange();
}

void TZQStylerDesigner::CBPropsClickCheck(int row) {
  if (row < 0 || row >= kIncludeCount) return;
  const int group = row + 1;
  if (props_->item(row)->checkState() == Qt::Checked) {
    // Written by the next Apply, the group becomes the style's own.
    SetModifiedGroups(Modified() | GroupBit(group));
  } else {
    // The style stops defining the group now, before any Apply.
    if (zqengine::TZQStyle* style = LoadedStyle())
      style->SetProps(style->Props() & static_cast<zqengine::TZQProps>(~zqengine::PropBit(
                                           static_cast<zqengine::TZQProp>(group))));
    // The group loses its mark, so the next Apply does not write it.
    SetModifiedGroups(Modified() & static_cast<TZQDesignGroups>(~GroupBit(group)));
  }
  // Apply is enabled whichever way the mark went.
  ApplyButton()->setEnabled(true);
}

bool ShowStylerDesigner(zqengine::TZQStyler* styler) {
  // The designer is owned here and destroyed when the function returns.
  std::unique_ptr<TZQStylerDesigner> designer(uikitcmds::TForm::Create<TZQStylerDesigner>());
  designer->SetStyler(styler);
  return designer->ShowModal() == uikitcmds::mrOk;
}

bool TZQStylerDialog::Execute(zqengine::TZQStyler* styler) {
  // The designer that Run supplies is known to be a styler designer, because CreateDesigner makes
  // one.
  return Run([styler](TZQCellDesigner& designer) {
    static_cast<TZQStylerDesigner&>(designer).SetStyler(styler);
  });
}

std::unique_ptr<TZQCellDesigner> TZQStylerDialog::CreateDesigner() {
  return std::unique_ptr<TZQCellDesigner>(uikitcmds::TForm::Create<TZQStylerDesigner>());
}

}  // namespace zqdesigners
