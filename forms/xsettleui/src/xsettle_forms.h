// Registration of every form of the package, in unit order.
#pragma once

namespace xsettle {
void RegisterForms();
}
