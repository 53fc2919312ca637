// The one table of the library's texts. They are written here in UTF-8 and
// converted to GBK once, on first use.
#include "messages.h"

#include <array>

#include "platform/gbk.h"

namespace vexa {
namespace {

// One row per Message value, matched to the enum only by position: the row at a Message's index
// holds its code and its UTF-8 text.
struct Entry {
  int code;
  const char* utf8;
};

// Its size is Message::kCount, and rows are paired with enum values by order alone, so a new
// message goes in at the same place here and in the enum.
constexpr std::array<Entry, static_cast<size_t>(Message::kCount)> kEntries = {{
    {code::kTimeout, "等待数据超时"},
    {code::kTimeout, "等待消息超时"},
    {code::kCommunication, "通讯错误:%d"},
    {code::kCommunication, "服务程序已断开"},
    {code::kCommunication, "CRC校验错"},
    {code::kCommunication, "连接代理服务器失败:%d"},
    {code::kCommunication, "建立代理链路失败"},
    {code::kCommunication, "不支持认证"},
    {code::kCommunication, "认证数据不合法"},
    {code::kCommunication, "本地认证未通过"},
    {code::kBufferTooSmall, "接收缓冲区不足"},
    {code::kUnexpectedMessage, "非预期的消息:%d"},
    {code::kUnexpectedMessage, "非预期的消息:%d,%d"},
    {code::kBadLength, "数据包太小"},
    {code::kBadLength, "数据包太大"},
    {code::kBadPriority, "优先级错误"},
    {code::kInvalidId, "无效的ID:%d"},
    {code::kNoConnection, "无连接"},
    {code::kBadProxyType, "不支持的代理类型"},
    {code::kNotInitialised, "未初始化"},
    {code::kAlreadyRegistered, "已登记为邮槽"},
    {code::kAlreadyRegistered, "已登记为服务"},
    {code::kAlreadyLoggedIn, "已登录"},
    {code::kFileError, "打开文件:%s失败"},
    {code::kFileError, "读文件:%s失败"},
    {code::kFileError, "创建文件:%s失败"},
    {code::kFileError, "写文件:%s失败"},
    {code::kNotLoggedIn, "未登录"},
    {code::kBadParameter, "参数错误"},
}};

// All texts are converted in one pass on the first call; the function-local static makes that
// happen once even with concurrent callers, and the array is never freed, so references from
// MessageText stay valid for the life of the process.
const std::array<std::string, kEntries.size()>& GbkTexts() {
  static const auto* texts = [] {
    auto* converted = new std::array<std::string, kEntries.size()>;
    for (size_t i = 0; i < kEntries.size(); ++i)
      (*converted)[i] = platform::Utf8ToGbk(kEntries[i].utf8);
    return converted;
  }();
  return *texts;
}

}  // namespace

// The caller must pass a value below kCount, since the index is not checked.
int MessageCode(Message message) { return kEntries[static_cast<size_t>(message)].code; }

const std::string& MessageText(Message message) { return GbkTexts()[static_cast<size_t>(message)]; }

}  // namespace vexa
