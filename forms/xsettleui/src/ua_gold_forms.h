// 设置黄金的息率表: the daily gold lending and borrowing rate table, with a
// page copying it to another date and two pages built from the unregistered
// forms 计算黄金远期价格 (forward prices) and 黄金结算价计算 (settlement prices
// of the periods that lack one).
#pragma once

#include <QTreeWidget>

#include "qnframeworkqt/templates.h"
#include "settle_price.h"

namespace xsettle {

class TfaqhCalGoldPrice : public qn::TfaqhInputTemp {
  Q_OBJECT
 public:
  explicit TfaqhCalGoldPrice(QWidget* parent = nullptr);
  void Init() override;
};

class TfaqhCalGoldSettlePrice : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhCalGoldSettlePrice(QWidget* parent = nullptr);
  void Init() override;
  const std::vector<PriceRow>& Rows() const { return rows_; }
  QTreeWidget* ListView;
  QPushButton *btnComput, *btnSave;

 protected:
  void btnQueryClick() override;
  void btnPrintClick() override;

 private:
  void ClearList();
  void ShowList();
  void btnComputClick();
  void btnSaveClick();
  qn::TWVRequest ComputRequest{"计算黄金远期价格"}, AddRequest{"结算价录入"};
  std::vector<PriceRow> rows_;
};

class TfaqhSetGoldInterest : public qn::TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  explicit TfaqhSetGoldInterest(QWidget* parent = nullptr);
  void Init() override;

  QWidget* tsSave;
  QPushButton *btnSave, *btnFuturePrice, *btnSettlePrice, *btnSaveOK, *btnCancelSave;
  TfaqhCalGoldPrice* GoldPrice = nullptr;
  TfaqhCalGoldSettlePrice* GoldSettlePrice = nullptr;
  qn::TWVRequest SaveRequest{"保存黄金息率"};

 protected:
  void btnQueryClick() override;
  void btnAddClick() override;
  void btnChangeClick() override;
  void btnDeleteClick() override;

 private:
  void FollowQueriedDate();
};

// The rate fields of the table, in grid order, with their packet fields.
const std::vector<std::pair<std::string, std::string>>& GoldRateFields();

}  // namespace xsettle
