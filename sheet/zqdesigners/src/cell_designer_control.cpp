// The cell designer's control group: the cell class, the editor and the
// format text with its display and edit parts, and the sample that shows
// what the display format does.
#include <QLabel>
#include <QStringList>
#include <QTabBar>
#include <algorithm>
#include <exception>

#include "uikit/guard.h"
#include "uikit/locale.h"
#include "uikitcmds/prompt.h"
#include "zqbase/format.h"
#include "zqdesigners/cell_designer.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"

namespace zqdesigners {

// ---- Format texts ----

std::string DisplayPart(const std::string& format) {
  // Only the first '|' splits the text, so "0.00|sf" gives "0.00". A format with no bar is all
  // display part.
  const size_t bar = format.find('|');
  return bar == std::string::npos ? format : format.substr(0, bar);
}

std::string EditPart(const std::string& format) {
  const size_t bar = format.find('|');
  // With no bar there is no edit part. The edit part comes back in lower case, so "0.00|SF" gives
  // "sf".
  if (bar == std::string::npos) return {};
  std::string edit = format.substr(bar + 1);
  std::transform(edit.begin(), edit.end(), edit.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return edit;
}

std::string JoinFormat(const std::string& display, const std::string& edit) {
  // Both parts empty give an empty format. Otherwise the bar is always written, so ("0.00", "")
  // gives "0.00|".
  if (display.empty() && edit.empty()) return {};
  return display + "|" + edit;
}

namespace {

void EraseFirst(std::string& text, char c) {
  const size_t at = text.find(c);
  // Only the first occurrence is removed; a missing char leaves the text unchanged.
  if (at != std::string::npos) text.erase(at, 1);
}

bool Has(const std::string& text, char c) { return text.find(c) != std::string::npos; }

std::string Lower(const QString& text) { return text.toLower().toStdString(); }

}  // namespace

std::string NumEditPart(const std::string& edit, bool spinner, bool formula) {
  // One 's' and one 'f' are removed and then added back from the boxes. For "xsf" with the spinner
  // off and the formula on, the steps give "x" and then "xf". With the spinner on, the result is
  // "s", plus "f" for a formula.
  std::string result = edit;
  EraseFirst(result, 's');
  EraseFirst(result, 'f');
  if (spinner) result = "s";
  if (formula) result += "f";
  return result;
}

std::string DateTimeEditPart(int fields, bool calendar) {
  // fields is the index in the Fields list. 1 (Date Only) gives "d", 2 (Time Only) gives "t", and
  // 0 or any other value gives nothing. "c" is added for a calendar, so (1, true) gives "dc".
  std::string result = fields == 1 ? "d" : fields == 2 ? "t" : "";
  if (calendar) result += "c";
  return result;
}

std::string FormatSampleText(zqengine::TZQClass cell_class, const std::string& display) {
  // The classes are tested in this order, so a class is handled by its first matching base.
  // Booleans get no sample. Any other class shows "Sample", through the display mask when there is
  // one.
  if (cell_class == nullptr) return {};
  if (cell_class->InheritsFrom(zqengine::TZQCNumber::StaticClass()))
    return zqengine::FormatNumber(display, 123456789);
  if (cell_class->InheritsFrom(zqengine::TZQCDateTime::StaticClass())) {
    // The current moment is not zero: the part before a ";" applies.
    return zqbase::FormatDateTime(display.substr(0, display.find(';')), uikit::Now());
  }
  if (cell_class->InheritsFrom(zqengine::TZQCBoolean::StaticClass())) return {};
  if (display.empty()) return "Sample";
  return zqbase::FormatMaskText(display, "Sample");
}

QString ClassCaption(zqengine::TZQClass cls, int prefix) {
  if (cls == nullptr) return {};
  const std::string_view name = cls->name;
  // prefix characters are cut from the front of the class name; a name no longer than the prefix
  // gives an empty caption.
  return QString::fromUtf8(name.size() > static_cast<size_t>(prefix) ? name.substr(prefix) : "");
}

// ---- The page ----

namespace {

QGroupBox* Group(QWidget* parent, const char* name, const char* caption, QRect where) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  group->setGeometry(where);
  return group;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, QRect where, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(where);
  label->setBuddy(buddy);
  return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, QRect where) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(where);
  return box;
}

QVariant ClassData(zqengine::TZQClass cls) {
  // The class pointer is stored as an integer in the item data. findData compares these values,
  // and DataClass turns one back into a pointer.
  return QVariant::fromValue(reinterpret_cast<quintptr>(cls));
}
zqengine::TZQClass DataClass(const QVariant& data) {
  return reinterpret_cast<zqengine::TZQClass>(data.value<quintptr>());
}

}  // namespace

void TZQCellDesigner::BuildControlPage() {
  QWidget* page = Page(dpControl);

  QGroupBox* value = Group(page, "GBCellClass", " Value ", QRect(6, 4, 334, 46));
  cell_classes_ = new QComboBox(value);
  cell_classes_->setObjectName("CellClasses");
  cell_classes_->setGeometry(95, 17, 230, 22);
  cell_classes_->setMaxVisibleItems(20);
  Label(value, "LabelCellClass", "&Cell Class:", QRect(10, 20, 80, 17), cell_classes_);
  // activated fires only when the user picks an item, so setting the index in ChooseCellClass does
  // not come back here.
  connect(cell_classes_, &QComboBox::activated, this,
          [this](int index) { uikit::Guarded([&] { SelectCellClass(index); }); });

  format_group_ = Group(page, "GBFormat", " Display Format ", QRect(6, 54, 334, 72));
  cb_format_ = new QComboBox(format_group_);
  cb_format_->setObjectName("CBFormat");
  cb_format_->setEditable(true);
  // Typed text never becomes a list item, and no completer alters it; it reaches the format
  // through textEdited.
  cb_format_->setInsertPolicy(QComboBox::NoInsert);
  cb_format_->setCompleter(nullptr);
  cb_format_->setGeometry(95, 17, 230, 22);
  Label(format_group_, "LabelFormat", "&Format:", QRect(10, 20, 80, 17), cb_format_);
  format_sample_ = new QLineEdit(format_group_);
  format_sample_->setObjectName("FormatSample");
  format_sample_->setReadOnly(true);
  // The sample is for display only and cannot be edited.
  format_sample_->setEnabled(false);
  format_sample_->setGeometry(95, 43, 230, 22);
  Label(format_group_, "LabelSample", "&Sample:", QRect(10, 46, 80, 17), format_sample_);
  // Typing and picking are the user's; setting the text from code is not.
  connect(cb_format_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { uikit::Guarded([&] { CBFormatChange(text); }); });
  connect(cb_format_, &QComboBox::activated, this,
          [this] { uikit::Guarded([&] { CBFormatChange(cb_format_->currentText()); }); });

  QGroupBox* editor = Group(page, "GBEditClass", " Editor ", QRect(6, 130, 334, 46));
  edit_classes_ = new QComboBox(editor);
  edit_classes_->setObjectName("EditClasses");
  edit_classes_->setGeometry(95, 17, 200, 22);
  Label(editor, "Label1", "&Edit Class:", QRect(10, 20, 80, 17), edit_classes_);
  auto* manual = new QToolButton(editor);
  manual->setObjectName("SBManual");
  manual->setText("...");
  manual->setToolTip("Specify edit format manually");
  manual->setGeometry(300, 17, 25, 22);
  connect(edit_classes_, &QComboBox::activated, this,
          [this] { uikit::Guarded([&] { EditClassChanged(); }); });
  connect(manual, &QToolButton::clicked, this,
          [this] { uikit::Guarded([&] { SBManualClick(); }); });

  edit_format_group_ = Group(page, "GBEditFormat", " Edit Format ", QRect(6, 180, 334, 70));
  // A page control whose tab row is out of view: code switches its pages.
  edit_pages_ = new QTabWidget(edit_format_group_);
  edit_pages_->setObjectName("EditPages");
  // UpdateEditFormat finds a page by its tab text, which must equal an editor's caption.
  edit_pages_->tabBar()->hide();
  edit_pages_->setDocumentMode(true);
  edit_pages_->setGeometry(4, 16, 326, 50);
  auto* num_page = new QWidget;
  num_page->setObjectName("NumEdit");
  edit_pages_->addTab(num_page, "NumEdit");
  cb_spinner_ = Check(num_page, "CBSpinner", "&Spinner", QRect(6, 6, 100, 20));
  cb_formula_ = Check(num_page, "CBFormula", "&Formula", QRect(120, 6, 100, 20));
  auto* date_page = new QWidget;
  date_page->setObjectName("DateTimeEdit");
  edit_pages_->addTab(date_page, "DateTimeEdit");
  cb_fields_ = new QComboBox(date_page);
  cb_fields_->setObjectName("CBFields");
  // The item order is the fields index that DateTimeEditPart and DateTimeEditEnter use.
  cb_fields_->addItems({"Date and Time", "Date Only", "Time Only"});
  cb_fields_->setGeometry(60, 5, 130, 22);
  Label(date_page, "Label3", "Fiel&ds:", QRect(6, 8, 50, 17), cb_fields_);
  cb_calendar_ = Check(date_page, "CBCalendar", "Ca&lendar:", QRect(210, 6, 100, 20));
  // A check box reports also a change made from code, except while a page
  // copies the edit part into its boxes.
  for (QCheckBox* box : {cb_spinner_, cb_formula_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!syncing_edit_page_) uikit::Guarded([&] { BuildNumFormat(); });
    });
  }
  connect(cb_calendar_, &QCheckBox::toggled, this, [this] {
    if (!syncing_edit_page_) uikit::Guarded([&] { BuildDateTimeFormat(); });
  });
  // activated does not fire for setCurrentIndex, so this list needs no sync guard.
  connect(cb_fields_, &QComboBox::activated, this,
          [this] { uikit::Guarded([&] { BuildDateTimeFormat(); }); });
}

// Fills the class list from the manager, in registration order.
void TZQCellDesigner::LoadCellClasses() {
  cell_classes_->clear();
  zqengine::TZQManager& manager = zqengine::GetManager();
  for (int i = 0; i < manager.CellClassCount(); ++i) {
    zqengine::TZQClass cls = manager.CellClass(i);
    // Cell class captions drop the first four characters of the class name.
    cell_classes_->addItem(ClassCaption(cls, 4), ClassData(cls));
  }
}

void TZQCellDesigner::SelectCellClass(int index) {
  // -1 means no item is picked.
  if (index < 0) return;
  zqengine::TZQClass chosen = DataClass(cell_classes_->itemData(index));
  ChooseCellClass(chosen);
}

void TZQCellDesigner::ChooseCellClass(zqengine::TZQClass cell_class) {
  // For the same class nothing is reloaded or marked, so the lists keep their state.
  if (cell_class == cell_class_) return;
  cell_class_ = cell_class;
  // findData gives -1 when the class is not listed, for example null, which leaves no item
  // current.
  cell_classes_->setCurrentIndex(cell_classes_->findData(ClassData(cell_class)));
  LoadEditClasses();
  LoadFormats();
  // Reading an object clears these again: only a class chosen afterwards is
  // written.
  class_touched_ = true;
  editor_touched_ = true;
  format_touched_ = true;
  MarkModified(dgControl);
}

void TZQCellDesigner::LoadEditClasses() {
  edit_classes_->clear();
  zqengine::TZQManager& manager = zqengine::GetManager();
  // With no class there are no editors, and the list stays empty.
  const int count = cell_class_ != nullptr ? manager.EditorCount(cell_class_) : 0;
  for (int i = 0; i < count; ++i) {
    zqengine::TZQClass editor = manager.Editor(cell_class_, i);
    edit_classes_->addItem(ClassCaption(editor, 3), ClassData(editor));
  }
  if (edit_classes_->count() > 0) edit_classes_->setCurrentIndex(0);
  // The list can be changed only when there is more than one editor to choose from.
  edit_classes_->setEnabled(edit_classes_->count() > 1);
  UpdateEditFormat();
}

void TZQCellDesigner::EditClassChanged() {
  UpdateEditFormat();
  editor_touched_ = true;
  MarkModified(dgControl);
}

void TZQCellDesigner::UpdateEditFormat() {
  const int index = edit_classes_->currentIndex();
  int page = -1;
  if (index >= 0) {
    const QString caption = edit_classes_->itemText(index);
    // Editor captions drop three leading characters. The page whose tab text equals the caption is
    // shown, and if no page matches, the Edit Format group is hidden.
    for (int i = 0; i < edit_pages_->count(); ++i)
      if (edit_pages_->tabText(i) == caption) page = i;
  }
  if (page < 0) {
    edit_format_group_->hide();
    return;
  }
  edit_pages_->setCurrentIndex(page);
  edit_format_group_->show();
  // Copies the current edit part into the shown page's boxes.
  if (edit_pages_->widget(page)->objectName() == "NumEdit")
    NumEditEnter();
  else
    DateTimeEditEnter();
}

void TZQCellDesigner::LoadFormats() {
  QStringList displays;
  // With no class, or a class with no formats, the list stays empty and the group is hidden.
  zqbase::StringList* formats =
      cell_class_ != nullptr ? zqengine::GetManager().Formats(cell_class_) : nullptr;
  if (formats != nullptr) {
    for (int i = 0; i < formats->Count(); ++i)
      displays << QString::fromStdString(DisplayPart((*formats)[i]));
  }
  // Only display parts are offered, so formats that differ only in their edit part become one
  // item.
  displays.removeDuplicates();
  displays.sort(Qt::CaseInsensitive);
  cb_format_->clear();
  cb_format_->addItems(displays);
  // Clearing the items empties the edit line: it keeps showing the format.
  cb_format_->setEditText(QString::fromStdString(DisplayPart(format_)));
  format_group_->setVisible(!displays.isEmpty());
  UpdateSample();
}

void TZQCellDesigner::SetFormat(const std::string& format) {
  // An unchanged format returns before marking, so repeated text events do not mark the control
  // group.
  if (format == format_) return;
  format_ = format;
  const QString display = QString::fromStdString(DisplayPart(format_));
  // The edit line is rewritten only when it shows something else, so text the user is typing is
  // not set again.
  if (cb_format_->currentText() != display) cb_format_->setEditText(display);
  UpdateSample();
  // The edit page follows, because its boxes show letters from the edit part.
  UpdateEditFormat();
  format_touched_ = true;
  MarkModified(dgControl);
}

void TZQCellDesigner::UpdateSample() {
  std::string sample;
  try {
    // The sample is built from format_ rather than the edit line, so it follows the last format
    // set.
    sample = FormatSampleText(cell_class_, DisplayPart(format_));
  } catch (const std::exception&) {
    // A format being typed may not be complete yet: no sample for it.
    sample.clear();
  }
  format_sample_->setText(QString::fromStdString(sample));
}

void TZQCellDesigner::CBFormatChange(const QString& display) {
  // The current edit part is kept under the new display part.
  SetFormat(JoinFormat(display.toStdString(), EditPart(format_)));
}

void TZQCellDesigner::SetEditPart(const std::string& edit) {
  // The edit part is lowered to match what EditPart returns.
  SetFormat(JoinFormat(DisplayPart(format_), Lower(QString::fromStdString(edit))));
}

void TZQCellDesigner::SBManualClick() {
  const QString current = QString::fromStdString(EditPart(format_));
  const QString answer =
      uikitcmds::GetPrompter().InputBox("Custom Edit Format", "Format:", current);
  SetEditPart(answer.toStdString());
}

void TZQCellDesigner::NumEditEnter() {
  const std::string edit = EditPart(format_);
  // The flag keeps the toggled handlers from rebuilding the format while the boxes are being set
  // from it.
  syncing_edit_page_ = true;
  cb_spinner_->setChecked(Has(edit, 's'));
  cb_formula_->setChecked(Has(edit, 'f'));
  syncing_edit_page_ = false;
}

void TZQCellDesigner::BuildNumFormat() {
  SetEditPart(NumEditPart(EditPart(format_), cb_spinner_->isChecked(), cb_formula_->isChecked()));
}

void TZQCellDesigner::DateTimeEditEnter() {
  const std::string edit = EditPart(format_);
  syncing_edit_page_ = true;
  cb_calendar_->setChecked(Has(edit, 'c'));
  // 't' is tested before 'd'; when neither is present, Date and Time is picked.
  cb_fields_->setCurrentIndex(Has(edit, 't') ? 2 : Has(edit, 'd') ? 1 : 0);
  syncing_edit_page_ = false;
}

void TZQCellDesigner::BuildDateTimeFormat() {
  SetEditPart(DateTimeEditPart(cb_fields_->currentIndex(), cb_calendar_->isChecked()));
}

void TZQCellDesigner::ReadControl() {
  // The class comes first, because it reloads the format list and the editor list that the stored
  // editor index refers to.
  ChooseCellClass(object_->GetCellClass());
  const int editor = object_->Editor();
  // An index outside the loaded editors leaves the current selection.
  if (editor >= 0 && editor < edit_classes_->count()) edit_classes_->setCurrentIndex(editor);
  SetFormat(object_->Format());
  // The editor may have changed without the format: its page follows.
  UpdateEditFormat();
  // Reading marks nothing for writing: only choices made after this point are written.
  class_touched_ = editor_touched_ = format_touched_ = false;
}

void TZQCellDesigner::WriteControl() {
  // Each part is written only when it was chosen since the last read or write, and a null class is
  // never written.
  if (class_touched_ && cell_class_ != nullptr) object_->SetCellClass(cell_class_);
  // An index of -1, when there are no editors, is written as 0.
  if (editor_touched_) object_->SetEditor(std::max(0, edit_classes_->currentIndex()));
  if (format_touched_) object_->SetFormat(format_);
  class_touched_ = editor_touched_ = format_touched_ = false;
}

}  // namespace zqdesigners
