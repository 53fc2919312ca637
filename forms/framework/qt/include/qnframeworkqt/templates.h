// The form templates the packages derive from. Each lays out its panels and
// buttons; descendants add their fields, controls and requests in their
// constructor and defaults in Init, and override the click handlers (calling
// the template's Do... method where they keep the template's behaviour).
//
//   TfaqhSimpleQueryTemp  query panel, btnQuery / btnPrint, result Grid
//   TfaqhInputTemp        input panel, btnOK / btnCancel; OK sends MainRequest
//   TfaInputTemp          the same, without the query style's frame title
//   TfaqhSetParamsTemp    pages tsQuery (query panel, Grid, add/change/delete)
//                         and tsEdit (edit panel, OK / cancel); add, change and
//                         delete set the operation kind to 1, 2, 3 and open
//                         tsEdit; OK sends the matching request, then returns
//                         to tsQuery and queries again; a failed OK stays on
//                         tsEdit; in delete the edit page is read-only and
//                         the row goes out as it was loaded: neither OK's
//                         monitor nor the send-time check looks at a field
//                         the page does not let the person change.
#pragma once

#include <QPushButton>
#include <QTabWidget>
#include <map>
#include <string>

#include "qnframework/request.h"
#include "qnframeworkqt/controls.h"
#include "qnframeworkqt/frame.h"
#include "qnframeworkqt/grid.h"

class QHBoxLayout;
class QVBoxLayout;

namespace qn {

// The field a query result lands in, by convention.
inline constexpr const char* kResultField = "查询结果集";

class TfaqhSimpleQueryTemp : public TQNFrame {
  Q_OBJECT
 public:
  explicit TfaqhSimpleQueryTemp(QWidget* parent = nullptr);

  TWVRequest MainRequest;
  TDataSource DataSource;
  TFieldPanel* QueryPanel;
  QHBoxLayout* ButtonRow;  // descendants add their buttons here
  TDatasetGrid* Grid;
  QPushButton* btnQuery;
  QPushButton* btnPrint;

  // The result field whose dataset the grid shows (WVDBBinder).
  std::string result_field = kResultField;

 protected:
  // The template's query: sends MainRequest; the grid shows the result field.
  void DoQuery();
  virtual void btnQueryClick();
  virtual void btnPrintClick();
  // Binds the grid to the result field; call after adding the field.
  void BindResult();
  QVBoxLayout* Body;

 private:
  int result_token_ = 0;
};

class TfaqhInputTemp : public TQNFrame {
  Q_OBJECT
 public:
  explicit TfaqhInputTemp(QWidget* parent = nullptr);

  TWVRequest MainRequest;
  TFieldPanel* InputPanel;
  QHBoxLayout* ButtonRow;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void DoOK();  // sends MainRequest
  virtual void btnOKClick();
  virtual void btnCancelClick();  // shows the holder's first page
  QVBoxLayout* Body;
};

class TfaInputTemp : public TfaqhInputTemp {
  Q_OBJECT
 public:
  explicit TfaInputTemp(QWidget* parent = nullptr);
};

class TfaqhSetParamsTemp : public TQNFrame {
  Q_OBJECT
 public:
  explicit TfaqhSetParamsTemp(QWidget* parent = nullptr);

  enum Kind { kNone = 0, kAdd = 1, kChange = 2, kDelete = 3 };

  QTabWidget* pcPages;
  QWidget* tsQuery;
  QWidget* tsEdit;
  TWVRequest QueryRequest, AddRequest, ChangeRequest, DeleteRequest;
  TFieldPanel* QueryPanel;
  TFieldPanel* EditPanel;
  TDatasetGrid* Grid;
  QHBoxLayout* QueryButtons;
  QHBoxLayout* EditButtons;
  QPushButton *btnQuery, *btnAdd, *btnChange, *btnDelete, *btnOK, *btnCancel;

  std::string result_field = kResultField;
  // QueryBinder: edit field <- packet field of the selected row.
  std::map<std::string, std::string> QueryBinder;
  // The field that carries the operation kind, when the form has one.
  std::string kind_field = "操作类别";

  int Status() const { return status_; }

  // In delete, only what a person can still change on the page is checked.
  bool Checks(const TWVField& field) const override;

 protected:
  void DoQuery();
  void DoAdd();
  void DoChange();
  void DoDelete();
  void DoOK();
  virtual void btnQueryClick();
  virtual void btnAddClick();
  virtual void btnChangeClick();
  virtual void btnDeleteClick();
  virtual void btnOKClick();
  virtual void btnCancelClick();
  // Loads the selected row into the edit fields through QueryBinder.
  void LoadSelectedRow();
  void BindResult();

 private:
  void EnterEdit(Kind kind);
  void LeaveEdit();
  int status_ = kNone;
  int result_token_ = 0;
};

}  // namespace qn
