// The cell designer's colour, font, based-on, merging and base-colour
// groups.
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <algorithm>

#include "jxctrls/colors.h"
#include "jxctrls/edits.h"
#include "jxctrls/pickbox.h"
#include "uikit/guard.h"
#include "zqdesigners/cell_designer.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

namespace zqdesigners {
namespace {

// Passes the colour through ColorToRGB before splitting it, so Qt only ever gets the red, green
// and blue parts, whatever form zqbase keeps the colour in.
QColor ToQColor(zqbase::TColor color) {
  const zqbase::TColor rgb = zqbase::ColorToRGB(color);
  return QColor(zqbase::GetRValue(rgb), zqbase::GetGValue(rgb), zqbase::GetBValue(rgb));
}

// Qt's parent chain owns the label. A null name leaves the object name empty, and a buddy lets the
// ampersand mnemonic in the text move focus to that widget.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect where,
                  QWidget* buddy = nullptr) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(where);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

jxctrls::TJXColorEdit* ColorEdit(QWidget* parent, const char* name, zqbase::TColor color,
                                 QRect where) {
  auto* edit = new jxctrls::TJXColorEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetSelColor(color);
  edit->setGeometry(where);
  return edit;
}

// A white panel showing the font sample.
QLabel* PreviewPanel(QWidget* parent, const char* name, QRect where) {
  auto* panel = new QLabel("AaBbYyZz", parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setGeometry(where);
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  // A QLabel paints no background by default. Without auto-fill, neither the white Window colour
  // below nor the fill colour that ShowFillColor sets later would show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

// An invalid QColor leaves its palette role as it was, so callers pass QColor() to change only the
// background or only the text.
void SetPanelColors(QLabel* panel, const QColor& background, const QColor& text) {
  QPalette palette = panel->palette();
  if (background.isValid()) palette.setColor(QPalette::Window, background);
  if (text.isValid()) palette.setColor(QPalette::WindowText, text);
  panel->setPalette(palette);
}

// A check box whose click goes from grey or unchecked to checked and from
// checked to unchecked: grey only shows a mixed state read from the object.
class GrayableCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Qt calls this only for user clicks. Code can still set the mixed state, as UpdateMerged does,
  // but a click from that state lands on checked.
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

// Brackets a sheet's update (the list of styles is read under it).
class SheetUpdate {
 public:
  // EndUpdate runs when the object leaves scope, also when the code in between throws. Copying is
  // deleted so that one BeginUpdate is never closed twice.
  explicit SheetUpdate(zqengine::TZQSheet& sheet) : sheet_(sheet) { sheet_.BeginUpdate(); }
  ~SheetUpdate() { sheet_.EndUpdate(); }
  SheetUpdate(const SheetUpdate&) = delete;
  SheetUpdate& operator=(const SheetUpdate&) = delete;

 private:
  zqengine::TZQSheet& sheet_;
};

// The order is a contract with LBStylesClick: the item at list row i stands for TZQProp(i + 1), so
// Control is 1 and Styles is 7.
const char* const kGroupNames[] = {"Control", "Layout", "Color", "Font",
                                   "Border",  "Frame",  "Styles"};

}  // namespace

// ---- Colour page ----

void TZQCellDesigner::BuildColorPage() {
  fill_group_ = new QGroupBox(" Fill Color ", Page(dpColor));
  fill_group_->setObjectName("GBFillColor");
  fill_group_->setGeometry(6, 4, 334, 180);
  colors_ = new jxctrls::TJXColorBox(fill_group_);
  colors_->setObjectName("Colors");
  colors_->SetAutoText("Automatic");
  colors_->SetDialog(jxctrls::TJXColorDialog::cbdDblClick);
  // Centres the colour box in the 334-wide group: a box 100 wide gets x = (334 - 100) / 2 = 117.
  colors_->move((334 - colors_->width()) / 2, 18);
  colors_->OnChange = [this](QWidget*) { uikit::Guarded([&] { ColorsChange(); }); };
}

void TZQCellDesigner::ColorsChange() {
  ShowFillColor();
  MarkModified(dgColor);
}

void TZQCellDesigner::ShowFillColor() {
  // Both panels take the chosen colour as their background, so the error sample shows the same
  // fill. Their text colours stay as the font page set them.
  const QColor fill = ToQColor(colors_->OwnColors().Color());
  SetPanelColors(panel_preview_, fill, QColor());
  SetPanelColors(panel_error_, fill, QColor());
}

// ---- Font page ----

void TZQCellDesigner::BuildFontPage() {
  QWidget* page = Page(dpFont);
  // The font box is the edit line of a list of the fonts always shown.
  fonts_ = new jxctrls::TJXFontBox(page);
  fonts_->setObjectName("Fonts");
  fonts_->SetTTOnly(true);
  fonts_->setGeometry(8, 20, 150, 22);
  font_list_ = new QListWidget(page);
  font_list_->setObjectName("FontList");
  font_list_->setGeometry(8, 44, 150, 100);
  // The list is filled once from the font box, so its rows carry the same texts as the box items.
  // The row handler below maps back by text, not by row number.
  font_list_->addItems(fonts_->Items());
  outlines_ = new jxctrls::TJXFontOutlineBox(page);
  outlines_->setObjectName("Outlines");
  outlines_->setGeometry(166, 20, 100, 22);
  sizes_ = new jxctrls::TJXFontSizeBox(page);
  sizes_->setObjectName("Sizes");
  sizes_->setGeometry(274, 20, 64, 22);
  fonts_->SetOutlineBox(outlines_);
  fonts_->SetSizeBox(sizes_);
  MakeLabel(page, nullptr, "&Font", QRect(8, 4, 140, 16), fonts_);
  MakeLabel(page, nullptr, "&Outline", QRect(166, 4, 100, 16), outlines_);
  MakeLabel(page, nullptr, "&Size", QRect(274, 4, 64, 16), sizes_);

  MakeLabel(page, nullptr, "Effects", QRect(166, 48, 140, 16));
  underline_ = new QCheckBox("&Underline", page);
  underline_->setObjectName("Underline");
  underline_->setGeometry(172, 64, 84, 20);
  strikeout_ = new QCheckBox("&Strikeout", page);
  strikeout_->setObjectName("Strikeout");
  strikeout_->setGeometry(258, 64, 84, 20);

  MakeLabel(page, nullptr, "Colors", QRect(166, 88, 140, 16));
  et_color_ = ColorEdit(page, "ETColor", zqbase::clBlack, QRect(276, 100, 62, 22));
  MakeLabel(page, nullptr, "&Normal text color:", QRect(172, 103, 104, 16), et_color_);
  ee_color_ = ColorEdit(page, "EEColor", zqbase::clRed, QRect(276, 124, 62, 22));
  label_error_text_ =
      MakeLabel(page, "LabelErrorText", "&Error text color:", QRect(172, 127, 104, 16), ee_color_);

  // A row picked in the list is a pick in the font box.
  connect(font_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // ShowFontInList sets the row from code with syncing_font_list_ raised; without this check
    // that row would be pushed back into the font box. A negative row means there is no current
    // row.
    if (syncing_font_list_ || row < 0) return;
    const int index = fonts_->findText(font_list_->item(row)->text());
    // A list text that the font box does not hold gives -1 and is ignored.
    if (index < 0) return;
    fonts_->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, because Qt sends that signal only for user
    // picks. Emitting it here makes the font box handle the list pick as its own.
    emit fonts_->activated(index);
  });
  panel_preview_ = PreviewPanel(page, "PanelPreview", QRect(8, 150, 330, 48));
  panel_error_ = PreviewPanel(page, "PanelError", QRect(8, 202, 330, 48));
  SetPanelColors(panel_error_, QColor(), ToQColor(zqbase::clRed));

  // The font box reports a pick (and a change of its outline or size box)
  // as a click; the check boxes report every change, also one made while
  // the object is read, so the preview follows.
  fonts_->OnClick = [this](QWidget*) { uikit::Guarded([&] { FontChanged(); }); };
  for (QCheckBox* box : {underline_, strikeout_})
    connect(box, &QCheckBox::toggled, this, [this] { uikit::Guarded([&] { FontChanged(); }); });
  // The text colour goes through PanelTColorExit, which acts only on a real change. The error
  // colour is a base-style colour, so it repaints just the error panel and marks dgBaseColors
  // rather than dgFont.
  et_color_->OnExit = [this](QWidget*) { uikit::Guarded([&] { PanelTColorExit(); }); };
  ee_color_->OnExit = [this](QWidget*) {
    uikit::Guarded([&] {
      SetPanelColors(panel_error_, QColor(), ToQColor(ee_color_->SelColor()));
      MarkModified(dgBaseColors);
    });
  };
}

void TZQCellDesigner::FontChanged() {
  // Building the form sets the boxes up: that is nobody's edit.
  if (Loading()) return;
  UpdateFontPreview();
}

void TZQCellDesigner::ShowFontInList() {
  const int row = jxctrls::FindItem(fonts_->Items(), fonts_->SelFont().family(), -1, true);
  // The flag is raised only around this programmatic row change, so the currentRowChanged handler
  // ignores it. A negative row clears the current row and skips the scroll.
  syncing_font_list_ = true;
  font_list_->setCurrentRow(row);
  if (row >= 0) font_list_->scrollToItem(font_list_->item(row));
  syncing_font_list_ = false;
}

void TZQCellDesigner::UpdateFontPreview() {
  ShowFontInList();
  // Underline and strikeout come from the check boxes, which override whatever SelFont holds.
  QFont font = fonts_->SelFont();
  font.setUnderline(underline_->isChecked());
  font.setStrikeOut(strikeout_->isChecked());
  panel_preview_->setFont(font);
  panel_error_->setFont(font);
  // Remembered so that PanelTColorExit can tell whether leaving the text colour edit changed
  // anything.
  preview_text_color_ = et_color_->SelColor();
  SetPanelColors(panel_preview_, QColor(), ToQColor(preview_text_color_));
  SetPanelColors(panel_error_, QColor(), ToQColor(ee_color_->SelColor()));
  MarkModified(dgFont);
}

// The text colour belongs to the font: a new one is a font change.
void TZQCellDesigner::PanelTColorExit() {
  // Leaving the edit with the colour last shown does nothing. A new colour goes through
  // FontChanged, so it is ignored while Loading() holds.
  if (et_color_->SelColor() != preview_text_color_) FontChanged();
}

void TZQCellDesigner::ReadFont() {
  const zqengine::TZQFont& font = object_->Font();
  et_color_->SetSelColor(font.Color());
  QFont shown(QString::fromStdString(font.Name()));
  // QFont needs a point size above zero, so a stored size of 0 or less becomes 1.
  shown.setPointSize(std::max(1, font.Size()));
  // Bold and italic travel inside the QFont given to the font box; underline and strikeout go to
  // the check boxes.
  shown.setBold((font.Style() & zqbase::fsBold) != 0);
  shown.setItalic((font.Style() & zqbase::fsItalic) != 0);
  fonts_->SetSelFont(shown);
  underline_->setChecked((font.Style() & zqbase::fsUnderline) != 0);
  strikeout_->setChecked((font.Style() & zqbase::fsStrikeOut) != 0);
  // The check boxes may not have changed: the preview follows anyway.
  UpdateFontPreview();
}

void TZQCellDesigner::WriteFont() {
  // Character set and resolution stay the object's; the rest is the preview's.
  zqbase::FontDesc desc = object_->Font().Desc();
  const QFont& picked = fonts_->SelFont();
  // An empty family keeps the object's name. pointSize() is -1 when a QFont was sized in pixels,
  // so a size that is not positive keeps the object's size.
  if (!picked.family().isEmpty()) desc.name = picked.family().toStdString();
  if (picked.pointSize() > 0) desc.SetSizeInPoints(picked.pointSize());
  // The style is rebuilt from these four flags alone, so any other bits in the object's style end
  // up cleared.
  desc.style = (picked.bold() ? zqbase::fsBold : 0) | (picked.italic() ? zqbase::fsItalic : 0) |
               (underline_->isChecked() ? zqbase::fsUnderline : 0) |
               (strikeout_->isChecked() ? zqbase::fsStrikeOut : 0);
  desc.color = et_color_->SelColor();
  zqengine::TZQFont font;
  font.Assign(desc);
  object_->SetFont(&font);
}

// ---- Base colours (base styles only) ----

void TZQCellDesigner::ReadBaseColors() {
  auto* base = dynamic_cast<zqengine::TZQBaseStyle*>(object_);
  const bool shown = base != nullptr;
  // The casts give the initializer list a single element type. The error text and grid-line
  // controls are shown only when the object is a TZQBaseStyle.
  for (QWidget* w : {static_cast<QWidget*>(label_error_text_), static_cast<QWidget*>(panel_error_),
                     static_cast<QWidget*>(ee_color_), static_cast<QWidget*>(label_grid_lines_),
                     static_cast<QWidget*>(eg_color_)})
    w->setVisible(shown);
  if (!shown) return;
  ee_color_->SetSelColor(base->ErrorColor());
  eg_color_->SetSelColor(base->LinesColor());
  SetPanelColors(panel_error_, QColor(), ToQColor(base->ErrorColor()));
}

void TZQCellDesigner::WriteBaseColors() {
  auto* base = dynamic_cast<zqengine::TZQBaseStyle*>(object_);
  if (base == nullptr) return;
  base->SetErrorColor(ee_color_->SelColor());
  base->SetLinesColor(eg_color_->SelColor());
}

// ---- Based-on page ----

void TZQCellDesigner::BuildBasedOnPage() {
  QWidget* page = Page(dpBasedOn);
  lb_styles_ = new QListWidget(page);
  lb_styles_->setObjectName("LBStyles");
  lb_styles_->setGeometry(8, 20, 190, 228);
  MakeLabel(page, "LabelStyles", "&Styles", QRect(8, 4, 100, 16), lb_styles_);
  auto* include = new QGroupBox(" Includes ", page);
  include->setObjectName("GroupInclude");
  include->setGeometry(206, 14, 132, 150);
  cb_style_props_ = new QListWidget(include);
  cb_style_props_->setObjectName("CBStyleProps");
  cb_style_props_->setGeometry(8, 18, 116, 124);
  for (const char* name : kGroupNames) {
    auto* item = new QListWidgetItem(QString::fromLatin1(name), cb_style_props_);
    // The items are checkable, but with the whole list disabled below they cannot be toggled. They
    // only show which groups the chosen style owns.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  cb_style_props_->setEnabled(false);
  connect(lb_styles_, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_styles_) uikit::Guarded([&] { LBStylesClick(); });
  });
}

void TZQCellDesigner::LoadBasedOn() {
  auto* cell = dynamic_cast<zqengine::TZQProCell*>(object_);
  // A missing link anywhere from cell to section, sheet or styler hides the page and stops here.
  // This also keeps cell non-null for the GetBasedOn call below.
  zqengine::TZQSection* section = cell != nullptr ? cell->GetSection() : nullptr;
  zqengine::TZQSheet* sheet = section != nullptr ? section->Sheet() : nullptr;
  zqengine::TZQStyler* styler = sheet != nullptr ? sheet->Styler() : nullptr;
  pages_->setTabVisible(dpBasedOn, styler != nullptr);
  if (styler == nullptr) return;

  SheetUpdate update(*sheet);
  filling_styles_ = true;
  lb_styles_->clear();
  // based_on_items_ runs parallel to the list rows: row 0 is the default entry with a null style,
  // and row i + 1 holds styler->Style(i).
  based_on_items_.assign(1, nullptr);
  lb_styles_->addItem("[Default Base Style]");
  for (int32_t i = 0; i < styler->StyleCount(); ++i) {
    zqengine::TZQStyle* style = styler->Style(i);
    lb_styles_->addItem(QString::fromStdString(style->Alias()));
    based_on_items_.push_back(style);
  }
  // The search skips row 0, and a based-on style that is not in the styler selects row 0. For
  // example, a cell based on Style(2) is found at index 3 and selects row 3.
  const auto found =
      std::find(based_on_items_.begin() + 1, based_on_items_.end(), cell->GetBasedOn());
  lb_styles_->setCurrentRow(
      found != based_on_items_.end() ? static_cast<int>(found - based_on_items_.begin()) : 0);
  filling_styles_ = false;
  LBStylesClick();
}

void TZQCellDesigner::LBStylesClick() {
  const int row = lb_styles_->currentRow();
  zqengine::TZQPersistent* style =
      row > 0 && row < static_cast<int>(based_on_items_.size()) ? based_on_items_[row] : nullptr;
  for (int i = 0; i < cb_style_props_->count(); ++i) {
    // List item i maps to property i + 1, following the order of kGroupNames.
    const bool defines = style == nullptr || style->Owns(static_cast<zqengine::TZQProp>(i + 1));
    cb_style_props_->item(i)->setCheckState(defines ? Qt::Checked : Qt::Unchecked);
  }
  MarkModified(dgBasedOn);
}

void TZQCellDesigner::WriteBasedOn() {
  const int row = lb_styles_->currentRow();
  // Row 0 writes a null based-on, which is the default entry. With no current row, nothing is
  // written.
  if (row < 0 || row >= static_cast<int>(based_on_items_.size())) return;
  object_->SetBasedOn(based_on_items_[row]);
}

// ---- Merging (cells and ranges only) ----

QCheckBox* TZQCellDesigner::MakeMergedBox(QWidget* parent) {
  // clicked, unlike toggled, is not emitted by setCheckState, so the states that UpdateMerged sets
  // mark nothing modified.
  cb_merged_ = new GrayableCheckBox("&Merged", parent);
  cb_merged_->setObjectName("CBMerged");
  connect(cb_merged_, &QCheckBox::clicked, this, [this] { MarkModified(dgValue); });
  return cb_merged_;
}

void TZQCellDesigner::UpdateMerged() {
  auto* cell = dynamic_cast<zqengine::TZQProCell*>(object_);
  gb_other_->setVisible(cell != nullptr);
  if (cell == nullptr) return;
  cb_merged_->setEnabled(true);
  // Merged and IsSingle gives checked, merged and not IsSingle gives the mixed state, and nothing
  // merged gives unchecked. The box is re-enabled first because a previous call may have disabled
  // it.
  if (cell->HasMerged()) {
    cb_merged_->setCheckState(cell->IsSingle() ? Qt::Checked : Qt::PartiallyChecked);
  } else {
    cb_merged_->setCheckState(Qt::Unchecked);
    // One cell with nothing merged: there is nothing to merge.
    cb_merged_->setEnabled(!cell->IsSingle());
  }
}

void TZQCellDesigner::WriteMerged() {
  auto* cell = dynamic_cast<zqengine::TZQProCell*>(object_);
  if (cell == nullptr) return;
  // Only a TZQProRange is merged, so a checked box on a plain cell writes nothing. The mixed
  // state, which a click cannot reach, leaves merging as it is.
  if (cb_merged_->checkState() == Qt::Checked) {
    if (auto* range = dynamic_cast<zqengine::TZQProRange*>(cell)) range->Merge(false);
  } else if (cb_merged_->checkState() == Qt::Unchecked) {
    cell->Unmerge();
  }
}

}  // namespace zqdesigners
