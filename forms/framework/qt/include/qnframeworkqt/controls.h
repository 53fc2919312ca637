// Controls bound to work-view fields. A control shows its field's value and
// writes what the user types back into the field; the field's changes come
// back into the control without echoing (no notification loop).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "qnframework/workview.h"

class QGridLayout;

namespace qn {

// The field a control shows, forgotten when its work view goes away (a form
// may destroy a view before the widgets that show it). The change handler
// also runs when the view asks its controls to show the fields again
// (SynchronizeCtrlsToFields).
class TFieldLink {
 public:
  explicit TFieldLink(TWVField& field);
  ~TFieldLink();
  TFieldLink(const TFieldLink&) = delete;
  TFieldLink& operator=(const TFieldLink&) = delete;
  TWVField* get() const { return field_; }
  void OnChange(std::function<void()> handler);

 private:
  TWVField* field_;
  int change_token_ = 0;
  int view_token_ = 0;
  int sync_token_ = 0;
};

// Line edit: max length, password echo, a light mark while the text is invalid.
class TWVEdit : public QLineEdit {
  Q_OBJECT
 public:
  TWVEdit(TWVField& field, QWidget* parent = nullptr);
  TWVField* Field() const { return link_.get(); }
  void ShowField();

 private:
  void MarkValidity();
  TFieldLink link_;
  bool updating_ = false;
};

// Combo box over a dictionary entry ("-21", "*-25"): shows texts, stores IDs.
// An entry can also be filled by the form (SetItems) with separator-split texts.
class TWVComboBox : public QComboBox {
  Q_OBJECT
 public:
  TWVComboBox(TWVField& field, const std::string& entry, QWidget* parent = nullptr);
  TWVField* Field() const { return link_.get(); }
  // Reloads the items of the dictionary entry (after FreeIdObjects).
  void Reload();
  void SetEntry(const std::string& entry);
  // Items the form supplies: the value stored is the text before `separator`
  // (the whole text when there is none; "" for an item starting with it).
  void SetItems(const std::vector<std::string>& texts, const std::string& separator);
  void ShowField();

 private:
  TFieldLink link_;
  std::string entry_;
  bool updating_ = false;
};

// Read-only label showing the live value of a field (masked for passwords).
class TWVLabel : public QLabel {
  Q_OBJECT
 public:
  TWVLabel(TWVField& field, QWidget* parent = nullptr);
  TWVField* Field() const { return link_.get(); }
  void ShowField();

 private:
  TFieldLink link_;
};

// A grid of "caption: control" rows; the control kind follows the field
// (dictionary -> combo box, otherwise line edit).
class TFieldPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TFieldPanel(TWorkView& view, QWidget* parent = nullptr, int columns = 2);
  QWidget* Add(const std::string& field, const std::string& caption = {});
  // Places a control the form made itself (bound to `field`) with a caption.
  void AddControl(const std::string& field, const std::string& caption, QWidget* control);
  QWidget* Control(const std::string& field) const;
  const std::vector<std::pair<std::string, QWidget*>>& Controls() const { return controls_; }
  void SetReadOnly(bool read_only);

 private:
  TWorkView& view_;
  QGridLayout* grid_;
  int columns_;
  std::vector<std::pair<std::string, QWidget*>> controls_;
};

}  // namespace qn
