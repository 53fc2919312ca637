/*
 * Maps each Message to its GBK text, converting the UTF-8 table once on first use and keeping the
 * results for the life of the process.
 */
#include "messages.h"

#include <array>

#include "platform/gbk.h"

namespace reader_vendor {
namespace {

constexpr const char* kUtf8[] = {
    "动态库加载失败!",    "打开串口%d失败", "关闭串口失败",  "读取卡序列号失败",
    "读卡器感应区没有卡", "选卡失败!",      "装载密码失败!", "验证密钥失败!",
    "读卡内数据错!",      "休眠卡失败!",    "串口%d未打开",
};
constexpr size_t kCount = sizeof kUtf8 / sizeof kUtf8[0];
// The table order must match the enum; this assertion checks only the count.
static_assert(kCount == static_cast<size_t>(Message::kNotOpen) + 1);

}  // namespace

const char kVersionText[] = "v1.0.0.0";

const std::string& Gbk(Message message) {
  static const std::array<std::string, kCount> texts = [] {
    std::array<std::string, kCount> gbk;
    for (size_t i = 0; i < kCount; ++i) gbk[i] = platform::Utf8ToGbk(kUtf8[i]);
    return gbk;
  }();
  return texts[static_cast<size_t>(message)];
}

}  // namespace reader_vendor
