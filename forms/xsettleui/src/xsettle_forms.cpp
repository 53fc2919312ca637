#include "xsettle_forms.h"

#include "qnframeworkqt/frame.h"
#include "ua_gold_forms.h"
#include "ua_interest_forms.h"
#include "ua_ocal_settle_price.h"
#include "ua_param_forms.h"

namespace xsettle {

void RegisterForms() {
  qn::RegisterForm<TfaqhOCalSettlePrice>("外盘结算价计算", "TfaqhOCalSettlePrice");
  // Only the rate table is offered; its two embedded forms register nothing.
  qn::RegisterForm<TfaqhSetGoldInterest>("设置黄金的息率表", "TfaqhSetGoldInterest");
  RegisterParamForms();
  RegisterInterestForms();
}

}  // namespace xsettle
