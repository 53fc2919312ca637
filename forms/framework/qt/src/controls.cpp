/*
 * Binds work-view fields to Qt controls and lays those controls out in a labelled grid. TFieldLink
 * holds the field pointer for each control, clears it when the field's view is destroyed and runs
 * a handler when the field changes or the view synchronizes. TWVEdit and TWVComboBox write user
 * input back to the field and use an updating_ flag so that their own write does not echo back
 * into the control. TWVLabel only displays the field, and TFieldPanel picks the control for a
 * field, places it in the grid and can switch all its controls to read-only.
 */
#include "qnframeworkqt/controls.h"

#include <QGridLayout>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframeworkqt/frame.h"

namespace qn {

TFieldLink::TFieldLink(TWVField& field) : field_(&field) {
  // Once the view is gone the pointer becomes null, so get() returns null and every control method
  // that uses the link returns early.
  view_token_ = field.View().destroyed.Connect([this](TWorkView*) { field_ = nullptr; });
}

TFieldLink::~TFieldLink() {
  // Disconnecting is skipped after the view's destruction, when the field and its signals no
  // longer exist.
  if (field_) {
    field_->changed.Disconnect(change_token_);
    field_->View().synchronize.Disconnect(sync_token_);
    field_->View().destroyed.Disconnect(view_token_);
  }
}

void TFieldLink::OnChange(std::function<void()> handler) {
  // A link whose view is already gone connects nothing, and the handler is never called.
  if (!field_) return;
  change_token_ = field_->changed.Connect([handler](TWVField*) { handler(); });
  sync_token_ = field_->View().synchronize.Connect(handler);
}

TWVEdit::TWVEdit(TWVField& field, QWidget* parent) : QLineEdit(parent), link_(field) {
  setObjectName(Q(field.Name()));
  if (field.Def().max_length > 0) setMaxLength(field.Def().max_length);
  if (field.Def().password) setEchoMode(QLineEdit::Password);
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!link_.get()) return;
    // The flag stops the change notification from this write from calling ShowField, which would
    // otherwise set the text again while the user is typing.
    updating_ = true;
    link_.get()->SetString(S(text));
    updating_ = false;
    MarkValidity();
  });
  link_.OnChange([this] {
    if (!updating_) ShowField();
  });
  ShowField();
}

void TWVEdit::ShowField() {
  if (!link_.get()) return;
  QString text = Q(link_.get()->GetAsString());
  // Setting the text only when it differs keeps the cursor position the user is typing at.
  if (text != this->text()) setText(text);
  MarkValidity();
}

void TWVEdit::MarkValidity() {
  // An empty edit is never tinted, even when the field reports the value as invalid.
  bool mark = link_.get() && !link_.get()->GetValid() && !text().isEmpty();
  setStyleSheet(mark ? "background: #ffe4e1;" : "");
}

TWVComboBox::TWVComboBox(TWVField& field, const std::string& entry, QWidget* parent)
    : QComboBox(parent), link_(field), entry_(entry) {
  setObjectName(Q(field.Name()));
  // In a row of edits the box takes its share of the width as they do,
  // rather than its items' width: an empty-looking stub hides the choice.
  setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (!link_.get()) return;
    updating_ = true;
    // Each item's data holds its ID, so the field receives the ID and not the displayed text.
    link_.get()->SetString(S(itemData(index).toString()));
    updating_ = false;
  });
  link_.OnChange([this] {
    if (!updating_) ShowField();
  });
  Reload();
}

void TWVComboBox::Reload() {
  clear();
  if (!entry_.empty() && Context()) {
    for (const auto& item : Context()->Dictionary().Items(entry_)) {
      // An item with an empty ID is shown with no text, giving a blank choice.
      addItem(item.id.empty() ? QString() : Q(item.text), Q(item.id));
    }
  }
  ShowField();
}

void TWVComboBox::SetEntry(const std::string& entry) {
  entry_ = entry;
  Reload();
}

void TWVComboBox::SetItems(const std::vector<std::string>& texts, const std::string& separator) {
  clear();
  for (const auto& t : texts) {
    std::string id = t;
    if (!separator.empty()) {
      auto pos = t.find(separator);
      // With separator "-", the text "01-Cash" is stored under the ID "01". When the separator is
      // absent, the whole text is the ID.
      if (pos != std::string::npos) id = t.substr(0, pos);
    }
    addItem(Q(t), Q(id));
  }
  ShowField();
}

void TWVComboBox::ShowField() {
  if (!link_.get()) return;
  // findData returns -1 when no item carries the field's value, which leaves the box showing no
  // choice.
  setCurrentIndex(findData(Q(link_.get()->GetAsString())));
}

TWVLabel::TWVLabel(TWVField& field, QWidget* parent) : QLabel(parent), link_(field) {
  link_.OnChange([this] { ShowField(); });
  ShowField();
}

void TWVLabel::ShowField() {
  TWVField* field = link_.get();
  if (!field) return;
  // A password field shows the mask only when it holds a value, so an empty one stays blank.
  if (field->Def().password && !field->GetAsString().empty()) {
    setText(kMaskedText);
  } else if (field->Def().type == TWVDataType::Object) {
    auto ds = field->GetAsObject();
    // An object field shows its dataset's record count, and shows nothing when it has no dataset.
    setText(ds ? QString::fromUtf8("(%1 行)").arg(ds->RecordCount()) : QString());
  } else {
    setText(Q(field->GetAsString()));
  }
}

TFieldPanel::TFieldPanel(TWorkView& view, QWidget* parent, int columns)
    : QWidget(parent), view_(view), grid_(new QGridLayout(this)), columns_(columns) {
  grid_->setContentsMargins(4, 4, 4, 4);
}

QWidget* TFieldPanel::Add(const std::string& name, const std::string& caption) {
  TWVField& field = view_.FieldByName(name);
  QWidget* control = nullptr;
  // A field whose definition names a dictionary gets a combo box over that dictionary; every other
  // field gets a line edit.
  if (!field.Def().dictionary.empty()) {
    control = new TWVComboBox(field, field.Def().dictionary, this);
  } else {
    control = new TWVEdit(field, this);
  }
  // An explicit caption comes first, then the field definition's caption, then the field name.
  std::string text =
      caption.empty() ? (field.Def().caption.empty() ? name : field.Def().caption) : caption;
  AddControl(name, text, control);
  return control;
}

void TFieldPanel::AddControl(const std::string& field, const std::string& caption,
                             QWidget* control) {
  control->setParent(this);
  int index = static_cast<int>(controls_.size());
  // Each control takes two grid columns, label then control. With 3 columns, the fifth control
  // (index 4) goes in row 1, with its label in grid column 2 and the control in grid column 3.
  int row = index / columns_;
  int col = (index % columns_) * 2;
  auto* label = new QLabel(Q(caption), this);
  label->setBuddy(control);
  grid_->addWidget(label, row, col, Qt::AlignRight);
  grid_->addWidget(control, row, col + 1);
  grid_->setColumnStretch(col + 1, 1);  // the control columns share the width alike
  controls_.emplace_back(field, control);
}

QWidget* TFieldPanel::Control(const std::string& field) const {
  for (const auto& [name, control] : controls_) {
    // Returns the first control added under that field name, or null when there is none.
    if (name == field) return control;
  }
  return nullptr;
}

void TFieldPanel::SetReadOnly(bool read_only) {
  for (const auto& [name, control] : controls_) {
    // Line edits stay enabled but become read-only, while combo boxes are disabled, because
    // QComboBox has no read-only mode.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setReadOnly(read_only);
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setEnabled(!read_only);
  }
}

}  // namespace qn
