/*
 * Builds the cell designer form, with six tabbed pages and OK, Cancel and Apply, and moves
 * property groups between an edited engine object and the widgets. SetObject reads every group
 * through ReadProps and then clears the change set. Widget handlers call MarkModified for the
 * group they touch. Apply writes only the marked groups through WriteProps, clears the set and
 * then calls OnApply. The border page edits a working copy of the eight lines in sides_, which the
 * preview draws from and which reaches the object only through WriteProps. Build must run before
 * FormCreate and SetObject, because both use the widgets it creates.
 */
#include "zqdesigners/cell_designer.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>

#include "borders_box.h"
#include "jxctrls/edits.h"
#include "zqdesigners/icons.h"
#include "zqengine/range.h"

namespace zqdesigners {
namespace {

struct PageInfo {
  const char* name;
  const char* caption;
};
// Build adds the tabs in this order, so each page index such as dpLayout or dpBasedOn is a
// position in this array.
const PageInfo kPages[kDesignerPageCount] = {
    {"PageControl", "Control"}, {"PageLayout", "Layout"}, {"PageColor", "Color"},
    {"PageFont", "Font"},       {"PageBorder", "Border"}, {"PageBasedOn", "Based On"},
};

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // All three buttons share the row below the pages, which end at y 288; Build places them 80
  // pixels apart.
  button->setGeometry(x, 294, 75, 25);
  // With auto default off, a focused button does not take over Enter, so OK stays the only default
  // button.
  button->setAutoDefault(false);
  return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, QRect where) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  group->setGeometry(where);
  return group;
}

QComboBox* MakeList(QWidget* parent, const char* name, const char* label, QStringList items,
                    int y) {
  auto* caption = new QLabel(QString::fromLatin1(label), parent);
  // The caption fills the left column and the list starts at x 145; as buddy, the list gets the
  // focus from the caption's & mnemonic.
  caption->setGeometry(10, y + 3, 130, 17);
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->addItems(items);
  list->setGeometry(145, y, 170, 22);
  caption->setBuddy(list);
  return list;
}

}  // namespace

TZQCellDesigner::TZQCellDesigner(QWidget* parent) : TForm(parent) {}

void TZQCellDesigner::Build() {
  SetName("ZQCellDesigner");
  setFixedSize(364, 324);
  setWindowIcon(FormIconOf(FormIcon::CellDesigner));
  SetPosition(uikitcmds::TPosition::poScreenCenter);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("Pages");
  pages_->setGeometry(6, 6, 352, 282);
  // Narrow tabs, so the six pages (seven in the styler designer) fit in a
  // row as their fixed width of 60 pixels would.
  pages_->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 4px; min-width: 36px; }");
  for (const PageInfo& info : kPages) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(info.name));
    pages_->addTab(page, QString::fromLatin1(info.caption));
  }
  // The "Based On" page is shown only for objects that can be based on a style.
  pages_->setTabVisible(dpBasedOn, false);

  ok_ = MakeButton(this, "BOK", "OK", 124);
  cancel_ = MakeButton(this, "BCancel", "Cancel", 204);
  apply_ = MakeButton(this, "BApply", "Apply", 284);
  ok_->setDefault(true);
  // Apply stays disabled until a group is marked; SetModifiedGroups keeps it in step with the
  // change set.
  apply_->setEnabled(false);
  // OK closes only after the apply succeeded: a failed write is shown and
  // the user's edits stay on screen.
  BindModalButton(ok_, uikitcmds::mrOk, [this] { Apply(); });
  BindModalButton(cancel_, uikitcmds::mrCancel);
  SetCancelButton(cancel_);
  // Apply writes without closing the form.
  connect(apply_, &QPushButton::clicked, this, [this] { uikit::Guarded([this] { Apply(); }); });

  // The control page must exist before SetActiveControl below uses cell_classes_.
  BuildControlPage();
  BuildLayoutPage();
  BuildColorPage();
  BuildFontPage();
  BuildBorderGroup();
  BuildFrameGroup();
  BuildBasedOnPage();
  SetActiveControl(cell_classes_);
}

void TZQCellDesigner::BuildLayoutPage() {
  QWidget* page = Page(dpLayout);
  QGroupBox* layout = MakeGroup(page, "GBLayout", " Layout ", QRect(6, 6, 334, 128));
  // The item order is the enum order: ReadProps and WriteProps use the list index directly as the
  // alignment or wrap value.
  h_align_ = MakeList(layout, "HAlign", "&Horizontal Alignment", {"Left", "Right", "Center"}, 18);
  v_align_ = MakeList(layout, "VAlign", "&Vertical Alignment", {"Top", "Bottom", "Center"}, 44);
  wrap_mode_ = MakeList(layout, "WrapMode", "&Wrap Mode",
                        {"Clipped / Image as is", "Ellipsis / Image scale to fit",
                         "Wrap words / Image stretch to fit"},
                        70);
  auto* indent_label = new QLabel("&Indent", layout);
  indent_label->setGeometry(10, 99, 130, 17);
  indent_ = new jxctrls::TJXEdit(layout);
  indent_->setObjectName("Indent");
  // The 0 to 50 range matches the min in ReadProps and the clamp in WriteProps.
  indent_->SetNumMin(0);
  indent_->SetNumMax(50);
  indent_->SetOptions(jxctrls::eoAutoButton | jxctrls::eoUseMin | jxctrls::eoUseMax);
  indent_->SetIncrement(1);
  indent_->SetAsInteger(0);
  indent_->setGeometry(145, 96, 60, 22);
  indent_label->setBuddy(indent_);
  // Lists report only what the user picks; the indent reports every change,
  // which is harmless while loading because loading clears the change set.
  for (QComboBox* list : {h_align_, v_align_, wrap_mode_})
    connect(list, &QComboBox::activated, this, [this] { LayoutChanged(); });
  indent_->OnChange = [this](QWidget*) { LayoutChanged(); };

  QGroupBox* styles = MakeGroup(page, "GBStyles", " Styles ", QRect(6, 138, 334, 74));
  const struct {
    const char* name;
    const char* caption;
    zqengine::TZQCellStyle style;
  } kStyles[] = {
      {"CBProtect", "&Protected", zqengine::csProtect},
      {"CBHidden", "Hi&dden", zqengine::csHidden},
      {"CBNotify", "OnCell&Change event", zqengine::csNotify},
      {"CBExtHint", "OnCellHi&nt event", zqengine::csExtHint},
      {"CBReadOnly", "&Read only", zqengine::csReadOnly},
  };
  int i = 0;
  for (const auto& s : kStyles) {
    auto* box = new QCheckBox(QString::fromLatin1(s.caption), styles);
    box->setObjectName(QString::fromLatin1(s.name));
    // The boxes form two columns: box i goes to column i % 2 and row i / 2, so the fifth (i = 4)
    // lands at x 10, y 52.
    box->setGeometry(10 + (i % 2) * 160, 16 + (i / 2) * 18, 150, 18);
    connect(box, &QCheckBox::toggled, this, [this] { StylesChanged(); });
    // styles_ pairs each box with its style; ReadProps and WriteProps walk these pairs.
    styles_.emplace_back(box, s.style);
    ++i;
  }

  // Merging applies to cells and ranges only: shown for those.
  gb_other_ = MakeGroup(page, "GBOther", " Diverse ", QRect(6, 214, 334, 38));
  MakeMergedBox(gb_other_)->setGeometry(10, 14, 150, 20);
  gb_other_->hide();
}

static QToolButton* GlyphButton(QWidget* parent, const char* name, const char* hint,
                                DesignerGlyph glyph, QRect where) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setIcon(DesignerGlyphIcon(glyph));
  button->setAutoRaise(true);
  button->setGeometry(where);
  return button;
}

void TZQCellDesigner::BuildBorderGroup() {
  QGroupBox* group = MakeGroup(Page(dpBorder), "GBBorder", " Border ", QRect(6, 6, 334, 188));
  // Side buttons, by TZQSide: each toggles on its own and may be all up.
  const struct {
    const char* name;
    const char* hint;
    QRect where;
  } kSides[zqengine::kSideCount] = {
      {"SBLeft", "Left", QRect(100, 154, 24, 24)},
      {"SBTop", "Top", QRect(60, 54, 24, 24)},
      {"SBRight", "Right", QRect(206, 154, 24, 24)},
      {"SBBottom", "Bottom", QRect(60, 114, 24, 24)},
      {"SBBias1", "Diagonal Down", QRect(60, 154, 24, 24)},
      {"SBBias2", "Diagonal Up", QRect(246, 154, 24, 24)},
      {"SBHInternal", "Inside Horizontal", QRect(60, 84, 24, 24)},
      {"SBVInternal", "Inside Vertical", QRect(153, 154, 24, 24)},
  };
  for (int side = 0; side < zqengine::kSideCount; ++side) {
    // The cast relies on kSides being listed in TZQSide order.
    QToolButton* button =
        GlyphButton(group, kSides[side].name, kSides[side].hint,
                    SideGlyph(static_cast<zqengine::TZQSide>(side)), kSides[side].where);
    // The buttons are checkable only to show state. UpdateSideButtons sets the checks from sides_,
    // and because setChecked does not emit clicked, reading does not mark the border group.
    button->setCheckable(true);
    // clicked fires for the user only; the new state decides on or off.
    connect(button, &QToolButton::clicked, this, [this, side](bool down) {
      SetSides(zqengine::SideBit(static_cast<zqengine::TZQSide>(side)), down);
    });
    side_buttons_[side] = button;
  }

  constexpr zqengine::TZQSides kOuter =
      zqengine::SideBit(zqengine::sLeft) | zqengine::SideBit(zqengine::sTop) |
      zqengine::SideBit(zqengine::sRight) | zqengine::SideBit(zqengine::sBottom);
  constexpr zqengine::TZQSides kInside =
      zqengine::SideBit(zqengine::sHInside) | zqengine::SideBit(zqengine::sVInside);
  // For No Border, 0xFF covers all eight side bits. The other presets only turn their own sides on
  // and leave the rest as they are.
  const struct {
    const char* name;
    const char* hint;
    DesignerGlyph glyph;
    std::function<void()> click;
  } kPresets[] = {
      {"SBGrid", "No Border", DesignerGlyph::PresetNone, [this] { SetSides(0xFF, false); }},
      {"SBBorder", "External", DesignerGlyph::PresetOutline, [this] { SetSides(kOuter, true); }},
      {"SBInside", "Internal", DesignerGlyph::PresetInside, [this] { SetSides(kInside, true); }},
      {"SBAll", "Internal", DesignerGlyph::PresetAll, [this] { SetSides(kOuter | kInside, true); }},
  };
  int x = 60;
  for (const auto& preset : kPresets) {
    QToolButton* button =
        GlyphButton(group, preset.name, preset.hint, preset.glyph, QRect(x, 20, 24, 24));
    connect(button, &QToolButton::clicked, this, preset.click);
    // The four presets sit 30 pixels apart, at x 60, 90, 120 and 150.
    x += 30;
  }

  auto* widths = new QButtonGroup(this);
  const struct {
    const char* name;
    const char* hint;
    DesignerGlyph glyph;
  } kWidths[] = {
      {"SBSingle", "Single", DesignerGlyph::LineSingle},
      {"SBMedium", "Medium", DesignerGlyph::LineMedium},
      {"SBDouble", "Double", DesignerGlyph::LineDouble},
  };
  // A button's id is the line thickness. The clicked tag, 1 to 3, becomes line_width_, which
  // SetSides gives to each side it turns on.
  for (int tag = 1; tag <= 3; ++tag) {
    const auto& w = kWidths[tag - 1];
    QToolButton* button =
        GlyphButton(group, w.name, w.hint, w.glyph, QRect(280, 54 + (tag - 1) * 30, 40, 24));
    button->setCheckable(true);
    widths->addButton(button, tag);
  }
  // Single starts checked, matching the width 1 that FormCreate sets.
  widths->button(1)->setChecked(true);
  connect(widths, &QButtonGroup::idClicked, this, [this](int tag) { line_width_ = tag; });

  el_color_ = new jxctrls::TJXColorEdit(group);
  el_color_->setObjectName("ELColor");
  el_color_->SetSelColor(zqbase::clBlack);
  el_color_->setGeometry(270, 150, 56, 22);
  el_color_->setToolTip("Line Color");
  // The colour is taken only when the edit loses focus, and it applies only to lines set
  // afterwards; lines already set keep their colour.
  el_color_->OnExit = [this](QWidget*) { line_color_ = el_color_->SelColor(); };

  // The box keeps a reference to the sides_ member, so it must not outlive this form; it paints
  // straight from the working copy.
  borders_box_ = new BordersBox(sides_, group);
  borders_box_->move(100, 54);
  borders_box_->OnPick = [this](zqengine::TZQSide side, bool on) {
    SetSides(zqengine::SideBit(side), on);
  };
}

QWidget* TZQCellDesigner::BordersPreview() const { return borders_box_; }

void TZQCellDesigner::SetSides(zqengine::TZQSides sides, bool on) {
  for (int side = 0; side < zqengine::kSideCount; ++side) {
    // Bit n of sides stands for side n, and only the sides with their bit set change. Each one
    // gets the current width and colour, or thickness 0 to remove it.
    if ((sides & (1u << side)) == 0) continue;
    sides_[side] = zqengine::TZQLine{on ? line_width_ : 0, line_color_};
  }
  // The buttons and preview are refreshed, and the border group is marked even when no line
  // changed.
  UpdateSideButtons();
  MarkModified(dgBorder);
}

void TZQCellDesigner::UpdateSideButtons() {
  for (int side = 0; side < zqengine::kSideCount; ++side)
    side_buttons_[side]->setChecked(sides_[side].thickness != 0);
  borders_box_->update();
}

void TZQCellDesigner::BuildFrameGroup() {
  QGroupBox* group = MakeGroup(Page(dpBorder), "GBFrame", " Frame ", QRect(6, 198, 334, 50));
  frames_ = new QButtonGroup(this);
  frames_->setExclusive(true);
  const struct {
    const char* name;
    const char* hint;
    DesignerGlyph glyph;
  } kFrames[] = {
      {"SBFrameNone", "No Frame", DesignerGlyph::FrameNone},
      {"SBFlatUp", "Flat Up", DesignerGlyph::FrameFlatUp},
      {"SBFlatDown", "Flat Down", DesignerGlyph::FrameFlatDown},
      {"SBDeepUp", "Deep Up", DesignerGlyph::FrameDeepUp},
      {"SBDeepDown", "Deep Down", DesignerGlyph::FrameDeepDown},
      {"SBBevelUp", "Bevel Up", DesignerGlyph::FrameBevelUp},
      {"SBBevelDown", "Bevel Down", DesignerGlyph::FrameBevelDown},
  };
  int tag = 0;
  for (const auto& f : kFrames) {
    auto* button = new QToolButton(group);
    button->setObjectName(QString::fromLatin1(f.name));
    button->setToolTip(QString::fromLatin1(f.hint));
    button->setIcon(DesignerGlyphIcon(f.glyph));
    button->setCheckable(true);
    button->setAutoRaise(true);
    // The buttons sit 26 pixels apart from x 8. The id is the position in kFrames, and WriteProps
    // casts it to TZQFrame.
    button->setGeometry(8 + tag * 26, 17, 24, 24);
    frames_->addButton(button, tag);
    ++tag;
  }
  // The button whose id equals frNone starts checked.
  frames_->button(zqengine::frNone)->setChecked(true);
  eg_color_ = new jxctrls::TJXColorEdit(group);
  eg_color_->setObjectName("EGColor");
  eg_color_->SetSelColor(zqbase::clBlack);
  eg_color_->setGeometry(276, 18, 52, 22);
  label_grid_lines_ = new QLabel("&Grid lines color:", group);
  label_grid_lines_->setObjectName("LabelGridLines");
  label_grid_lines_->setGeometry(194, 21, 82, 16);
  label_grid_lines_->setBuddy(eg_color_);
  // The grid line colour is the only widget here that marks the base colours group.
  eg_color_->OnExit = [this](QWidget*) { MarkModified(dgBaseColors); };
  // Only a click reports; pressing a button from code does not.
  connect(frames_, &QButtonGroup::idClicked, this, [this](int id) { SelectFrame(id); });
}

void TZQCellDesigner::LayoutChanged() { MarkModified(dgLayout); }
void TZQCellDesigner::StylesChanged() { MarkModified(dgStyles); }

void TZQCellDesigner::SelectFrame(int tag) {
  frame_tag_ = tag;
  MarkModified(dgFrame);
}

void TZQCellDesigner::ReadProps(int group) {
  // With no object, every read is skipped.
  if (object_ == nullptr) return;
  switch (group) {
    case dgBasedOn:
      LoadBasedOn();
      break;
    case dgControl:
      ReadControl();
      break;
    case dgColor:
      colors_->OwnColors().SetColor(object_->Color());
      // The box reports only a change of its entry: the previews follow anyway.
      ShowFillColor();
      break;
    case dgFont:
      ReadFont();
      break;
    case dgValue:
      UpdateMerged();
      break;
    case dgBaseColors:
      ReadBaseColors();
      break;
    case dgLayout: {
      const zqengine::TZQLayout layout = object_->Layout();
      // Each enum value is used directly as the list index.
      h_align_->setCurrentIndex(layout.horz_align);
      v_align_->setCurrentIndex(layout.vert_align);
      wrap_mode_->setCurrentIndex(layout.wrap_mode);
      // Stored indents above the editable range show as the highest value.
      indent_->SetAsInteger(std::min<int>(layout.indent, 50));
      break;
    }
    case dgStyles: {
      const zqengine::TZQCellStyles styles = object_->Styles();
      for (auto& [box, style] : styles_)
        box->setChecked((styles & zqengine::CellStyleBit(style)) != 0);
      break;
    }
    case dgBorder: {
      // Inside lines exist only for a range of more than one row (across)
      // or column (down).
      const auto* range = dynamic_cast<const zqengine::TZQProRange*>(object_);
      // Single cells and objects that are not ranges get neither inside line. Across needs more
      // than one row, and down needs more than one column.
      const bool multi = range != nullptr && !range->IsSingle();
      const bool across = multi && range->Height() > 1;
      const bool down = multi && range->Width() > 1;
      side_buttons_[zqengine::sHInside]->setEnabled(across);
      side_buttons_[zqengine::sVInside]->setEnabled(down);
      borders_box_->SetInside(across, down);
      for (int side = 0; side < zqengine::kSideCount; ++side)
        sides_[side] = object_->GetLine(static_cast<zqengine::TZQSide>(side));
      UpdateSideButtons();
      break;
    }
    case dgFrame: {
      const int frame = object_->Frame();
      QAbstractButton* button = frames_->button(frame);
      // A stored frame with no button falls back to the no-frame button. frame_tag_ takes that
      // button's id, so WriteProps writes the frame that is shown.
      if (button == nullptr) button = frames_->button(zqengine::frNone);
      button->setChecked(true);
      frame_tag_ = frames_->id(button);
      break;
    }
    default:
      break;
  }
}

void TZQCellDesigner::WriteProps(int group) {
  if (object_ == nullptr) return;
  switch (group) {
    case dgBasedOn:
      WriteBasedOn();
      break;
    case dgControl:
      WriteControl();
      break;
    case dgColor:
      object_->SetColor(colors_->OwnColors().Color());
      break;
    case dgFont:
      WriteFont();
      break;
    case dgValue:
      WriteMerged();
      break;
    case dgBaseColors:
      WriteBaseColors();
      break;
    case dgLayout: {
      zqengine::TZQLayout layout;
      layout.horz_align =
          static_cast<zqengine::TZQHorzAlign>(std::max(0, h_align_->currentIndex()));
      layout.vert_align =
          static_cast<zqengine::TZQVertAlign>(std::max(0, v_align_->currentIndex()));
      layout.wrap_mode =
          static_cast<zqengine::TZQWrapMode>(std::max(0, wrap_mode_->currentIndex()));
      // The indent is clamped to 0..50 before narrowing, so the uint16_t cannot wrap.
      layout.indent = static_cast<uint16_t>(std::clamp(indent_->AsInteger(), 0, 50));
      object_->SetLayout(layout);
      break;
    }
    case dgStyles: {
      // Only the five styles the form shows; the others stay as they are.
      zqengine::TZQCellStyles styles = object_->Styles();
      for (auto& [box, style] : styles_) {
        if (box->isChecked())
          styles |= zqengine::CellStyleBit(style);
        else
          styles &= static_cast<zqengine::TZQCellStyles>(~zqengine::CellStyleBit(style));
      }
      object_->SetStyles(styles);
      break;
    }
    case dgBorder:
      // All eight sides as one unit: a mixed range takes what was read.
      for (int side = 0; side < zqengine::kSideCount; ++side)
        object_->SetLine(static_cast<zqengine::TZQSide>(side), sides_[side]);
      break;
    case dgFrame:
      object_->SetFrame(static_cast<zqengine::TZQFrame>(frame_tag_));
      break;
    default:
      break;
  }
}

void TZQCellDesigner::FormCreate() {
  // Width 1 matches the Single button that Build checks.
  line_width_ = 1;
  LoadCellClasses();
  // No class yet: no editors and no formats to offer.
  LoadEditClasses();
  LoadFormats();
  // With nothing loaded, SetObject disables the pages and clears the change set.
  SetObject(nullptr);
}

QWidget* TZQCellDesigner::Page(int index) const {
  // Returns null until Build has created the tab widget.
  return pages_ != nullptr ? pages_->widget(index) : nullptr;
}

void TZQCellDesigner::SetObject(zqengine::TZQPersistent* object) {
  object_ = object;
  if (object_ != nullptr) {
    SetCaption("Properties " + QString::fromStdString(object_->GetNamePath()));
    // Reading a group runs code that marks groups, such as ChooseCellClass and SetFormat. The
    // SetModifiedGroups(0) below clears those marks, so only later edits are written.
    for (int group = 0; group < kDesignGroupCount; ++group) ReadProps(group);
  } else {
    SetCaption("No Object Selected");
    // With no object, the optional Based On tab and Diverse group are hidden.
    pages_->setTabVisible(dpBasedOn, false);
    gb_other_->hide();
  }
  EnablePages();
  SetModifiedGroups(0);
}

void TZQCellDesigner::EnablePages() {
  // Only the six designer pages are switched. A page added after them, such as the styler's Style
  // page at kStylePage, keeps its own state.
  const bool enabled = object_ != nullptr;
  for (int i = 0; i < kDesignerPageCount; ++i) {
    pages_->setTabEnabled(i, enabled);
    pages_->widget(i)->setEnabled(enabled);
  }
}

void TZQCellDesigner::SetModifiedGroups(TZQDesignGroups groups) {
  modified_ = groups;
  // Apply is usable exactly when at least one group is marked.
  apply_->setEnabled(modified_ != 0);
}

void TZQCellDesigner::Apply() {
  // The set is copied before writing, and groups are written in index order. If a write throws,
  // the clearing and OnApply below are skipped, so the marks and the Apply button stay for another
  // try.
  const TZQDesignGroups groups = modified_;
  if (groups == 0) return;
  for (int group = 0; group < kDesignGroupCount; ++group)
    if ((groups & GroupBit(group)) != 0) WriteProps(group);
  SetModifiedGroups(0);
  // OnApply runs only after every marked group was written and the set was cleared.
  if (OnApply) OnApply(this);
}

}  // namespace zqdesigners
