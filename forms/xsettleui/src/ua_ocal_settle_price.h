// 外盘结算价计算: lists the delivery periods of a date, exchange and product
// that still lack a settlement price, takes known prices (typed or imported
// from a settle-price file), computes the missing ones and saves them.
#pragma once

#include <QButtonGroup>
#include <QTreeWidget>
#include <vector>

#include "qnframeworkqt/templates.h"
#include "settle_price.h"

namespace xsettle {

class TfaqhOCalSettlePrice : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhOCalSettlePrice(QWidget* parent = nullptr);
  void Init() override;

  // The two lists as the form holds them.
  const std::vector<PriceRow>& RequiredRows() const { return required_; }
  const std::vector<PriceRow>& KnownRows() const { return known_; }
  Method SelectedMethod() const;
  void SelectMethod(Method method);

  QTreeWidget* ListView;     // 所需交割期 / 计算结算价
  QTreeWidget* ListViewAdd;  // 输入交割期 / 输入结算价
  QButtonGroup* RadioGroup;
  QPushButton *btnAdd, *btnReset, *btnComput, *btnSave, *btnImport;
  qn::TWorkView ImportView{"导入"};

  void ReSetDelivDate();
  void GetDelivDate();
  void AddPrice(const std::string& period, const std::string& price);

 protected:
  void btnQueryClick() override;
  void btnPrintClick() override;

 private:
  void btnAddClick();
  void btnResetClick();
  void btnComputClick();
  void btnSaveClick();
  void btnImportClick();
  void ShowLists();

  qn::TWVRequest AddRequest{"结算价录入"};
  std::vector<PriceRow> required_;
  std::vector<PriceRow> known_;
};

}  // namespace xsettle
