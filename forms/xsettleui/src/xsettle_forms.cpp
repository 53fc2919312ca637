#include "xsettle_forms.h"

#include "qnframeworkqt/frame.h"
#include "ua_ocal_settle_price.h"
#include "ua_interest_forms.h"
#include "ua_param_forms.h"

namespace xsettle {

void RegisterForms() {
  qn::RegisterForm<TfaqhOCalSettlePrice>("外盘结算价计算", "TfaqhOCalSettlePrice");
  RegisterParamForms();
  RegisterInterestForms();
}

}  // namespace xsettle
