// The model of the library being built: QN_READER_D8 or QN_READER_MH.
#include "reader_model.h"

namespace reader_vendor {
namespace {

#if defined(QN_READER_D8)
// Names the D8 library must also export under its prefix, although the adapter never calls them;
// ResolveAll refuses to bind a library that lacks any one of them.
constexpr const char* kExtraCalls[] = {"check_write", "initval", "authentication_pass"};
// The D8 settings. The tests show their effect: init on port 100 whatever port the caller gives,
// and a beep right after connect.
constexpr ReaderModel kModel{
    .call_prefix = "dc_",
    .library_setting = "PLX_DCRF32_LIB",
    .default_library = "libdcrf32.so",
    .extra_calls = kExtraCalls,
    .init_on_fixed_port = true,
    .beep_after_connect = true,
    .high_sectors_in_second_bank = false,
    .sleep_failure_reported = true,
    .description = "D8U读卡器动态库",
};
#elif defined(QN_READER_MH)
// With no extra calls, an MH library needs only the shared calls and card to bind.
constexpr ReaderModel kModel{
    .call_prefix = "rf_",
    .library_setting = "PLX_MWRF32_LIB",
    .default_library = "libmwrf32.so",
    .extra_calls = {},
    .init_on_fixed_port = false,
    .beep_after_connect = false,
    .high_sectors_in_second_bank = true,
    .sleep_failure_reported = false,
    .description = "明华读卡器动态库",
};
#else
#error "build with QN_READER_D8 or QN_READER_MH"
#endif

}  // namespace

// Exactly one of the two models is compiled in, so every caller gets the same object.
const ReaderModel& ThisReader() { return kModel; }

}  // namespace reader_vendor
