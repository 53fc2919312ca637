// The library's own texts, kept readable here and converted to GBK once.
#include "messages.h"

#include "platform/gbk.h"

namespace reader_serial {

const char kVersionText[] = "v1.0.0.0";

const std::string& DescriptionText() {
  static const std::string text = platform::Utf8ToGbk("Pollex读卡器动态库");
  return text;
}

}  // namespace reader_serial
