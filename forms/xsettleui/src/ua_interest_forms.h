// Interest, transfer and report forms: pledge interest (query, correction,
// calculation, transfer), the second interest query with transfer, the
// discount interest calculation, the stop-loss price trial and the two daily
// reports. Each form's caption is also the ID of its main command.
#pragma once

#include "qnframeworkqt/templates.h"

namespace xsettle {

class TfaqhQryPledgeInterest : public qn::TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  explicit TfaqhQryPledgeInterest(QWidget* parent = nullptr);
  void Init() override;
  QPushButton *btnTransfer, *btnCal;
  qn::TWVRequest TransferRequest{"质押利息转帐"}, CalRequest{"质押利息计算"};

 protected:
  void btnChangeClick() override;
};

class TfaqhLQQryInterest : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhLQQryInterest(QWidget* parent = nullptr);
  void Init() override;
  QPushButton* btnTransfer;
  qn::TWVRequest TransferRequest{"利息转帐"};
};

class TfaqhCalUndelivInterest : public qn::TfaqhInputTemp {
  Q_OBJECT
 public:
  explicit TfaqhCalUndelivInterest(QWidget* parent = nullptr);
  void Init() override;
};

class TfaqhCalStopLoss : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhCalStopLoss(QWidget* parent = nullptr);
  void Init() override;
  qn::TWVRequest QueryRequest{"试算客户查询"};
  qn::TWVComboBox* CustomerBox;
};

class TfaqhQryAddMoney : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhQryAddMoney(QWidget* parent = nullptr);
  void Init() override;

 protected:
  void btnQueryClick() override;
};

class TfaqhQryArbitrage : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhQryArbitrage(QWidget* parent = nullptr);
  void Init() override;
};

void RegisterInterestForms();

}  // namespace xsettle
