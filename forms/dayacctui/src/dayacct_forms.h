// dayacctui: the campus-card operator's day-end forms - the manual day-end
// close, the remittance of canteen takings and its reversal, and the
// settlement of a merchant's takings and its reversal - with the six
// commands they send (TdmDayClearAccDef declares, TdmDayClearAccImp binds).
// Questions and results use plain message boxes captioned with the
// application title; refusals by the back end are shown as errors.
#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <optional>
#include <vector>

#include "merchant_tree.h"
#include "qnframework/bound_command.h"
#include "qnframeworkqt/templates.h"

namespace dayacct {

const std::vector<qn::TBoundCommand>& DayClearAccCommands();

class TdmDayClearAccDef : public qn::TCommandModule {
 public:
  TdmDayClearAccDef();
};

class TdmDayClearAccImp : public qn::TCommandModule {
 public:
  TdmDayClearAccImp();
};

// "手动日结"
class TfaDayClearAcc : public qn::TfaInputTemp {
  Q_OBJECT
 public:
  explicit TfaDayClearAcc(QWidget* parent = nullptr);
  void Init() override;

 protected:
  void btnOKClick() override;
};

// "充值解款"
class TfaqhfillTrans : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhfillTrans(QWidget* parent = nullptr);
  void Init() override;
  QPushButton* btnFillTrans;

 private:
  void FillTrans();
};

// The two reversal forms: the template's work view holds the reversal, the
// second one (WorkView1) the transaction log the reversed row is taken from.
class TfaqhReverseTemp : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  TfaqhReverseTemp(const char* reverse_command, int log_code, const char* question,
                   const char* button, bool operator_default, QWidget* parent);
  void Init() override;

  qn::TWorkView WorkView1{"WorkView1"};
  qn::TWVRequest LogRequest{"交易流水详细信息查询解款冲正"};
  qn::TFieldPanel* LogPanel;
  QPushButton* btnReverse;

 protected:
  void btnQueryClick() override;

 private:
  void Reverse();
  const char* question_;
  int log_code_;
  bool operator_default_;
};

// "充值解款冲正"
class TfaqhfillReTrans : public TfaqhReverseTemp {
  Q_OBJECT
 public:
  explicit TfaqhfillReTrans(QWidget* parent = nullptr);
};

// "消费结算冲正"
class TfaqhreConsumeBalance : public TfaqhReverseTemp {
  Q_OBJECT
 public:
  explicit TfaqhreConsumeBalance(QWidget* parent = nullptr);
};

// "消费结算"
class TfaqhconsumeBalance : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhconsumeBalance(QWidget* parent = nullptr);
  void Init() override;

  QTreeWidget* tvMerchant;
  QLabel* lblMerchant;
  qn::TWVRequest MerchantRequest{"商户信息主键查询2"};
  // The merchant of the selected node, none before one is selected.
  std::optional<TMyRec> CurrentMerchant() const { return current_; }
  void AddDataToTree(const std::vector<MerchantNode>& forest);

 protected:
  void btnQueryClick() override;

 private:
  void FillMerchantTree();
  void SelectionChanged(QTreeWidgetItem* node);
  std::optional<TMyRec> current_;
};

void Load();
void Unload();

}  // namespace dayacct
