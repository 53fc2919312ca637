#include "bill_texts.h"

#include <array>

#include "platform/gbk.h"

namespace bill {
namespace {

// Indexed by BillText. "到到" is doubled in the copy text on purpose: callers
// see the same words as always.
constexpr std::array<std::string_view, 12> kUtf8Texts = {
    "创建目标目录<%s>失败",
    "源文件目录不存在",
    "切换当前工作目录为%s时出错",
    "删除目标文件<%s>失败",
    "清空目标目录失败",
    "复制源文件<%s>到到目标文件<%s>时出错",
    "复制源文件失败",
    "目标文件<%s>不存在",
    "目标文件<%s>最后修改日期不匹配",
    "目标文件<%s>最后修改时间不匹配",
    "打开文件<%s>失败",
    "指定行的数据(大小为:%d)大于1008(252*4)Byte",
};

const std::array<std::string, kUtf8Texts.size()>& GbkTexts() {
  static const std::array<std::string, kUtf8Texts.size()> texts = [] {
    std::array<std::string, kUtf8Texts.size()> gbk;
    for (size_t i = 0; i < kUtf8Texts.size(); ++i) gbk[i] = platform::Utf8ToGbk(kUtf8Texts[i]);
    return gbk;
  }();
  return texts;
}

}  // namespace

std::string FormatBillText(BillText id, std::initializer_list<std::string_view> args) {
  // GBK trail bytes are 0x40 or above, so a '%' byte is always a real '%'.
  const std::string& format = GbkTexts()[static_cast<size_t>(id)];
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const bool place =
        format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd');
    if (place && next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

}  // namespace bill
