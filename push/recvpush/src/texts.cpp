/*
 * Keeps every handed-out text as a UTF-8 literal and converts them all to GBK once, on the first
 * ErrorText or Formats call, into one Converted object kept for the process. ErrorText looks a
 * code up in a hash map, and Formats hands out pointers into the converted strings.
 */
#include "recvpush/texts.h"

#include <string>
#include <unordered_map>

#include "platform/gbk.h"

namespace recvpush {
namespace {

// Written in UTF-8; converted to GBK once, at first use.
struct ErrorEntry {
  int code;
  const char* text;
};

constexpr ErrorEntry kErrors[] = {
    {0, "正确"},
    {1001, "创建推送数据访问控制信号量错误"},
    {1002, "创建通知消息访问控制信号量错误"},
    {1003, "初始化失败，已经进行初始化了"},
    {1004, "系统尚未初始化"},
    {1005, "系统已经开始运行"},
    {1006, "系统已经停止"},
    {1007, "系统尚未停止"},
    {1008, "通讯平台初始化失败"},
    {1009, "创建线程退出信号量错误"},
    {1010, "通讯平台连接失败"},
    {1011, "创建通讯平台接收线程错误"},
    {1012, "创建通讯平台解包线程错误"},
    {1013, "指定的读取推送数据方法不被支持"},
    {1014, "指定的读取通知消息方法不被支持"},
    {1015, "指定的缓冲区太小"},
    {1016, "指定的timeout时间小于系统允许的最小值"},
    {1017, "收到退出信号"},
    {1018, "buf缓冲为null"},
    {1019, "等待msgdata访问锁失败"},
    {1020, "等待pushdata访问锁失败"},
    {1021, "创建控制信息访问控制信号量错误"},
    {1022, "控制信息请求数目超过限制或者为负数"},
    {1023, "等待控制信息访问锁错误"},
    {1024, "创建读取消息信号量错误"},
    {1025, "创建读取数据信号量错误"},
    {1026, "创建停止信号量错误"},
    {9009, "线程存储空间未创建"},
};
constexpr const char* kUnknownError = "未知错误！";

constexpr const char* kName = "接收推送信息dll";
constexpr const char* kReceiveStarted = "%s-通讯平台接收线程启动!";
constexpr const char* kReceiveEnded = "%s-通讯平台接收线程退出!";
constexpr const char* kReconnected = "%s-接收线程-通讯平台重新连接!:%s";
constexpr const char* kSucceeded = "成功";
constexpr const char* kFailed = "失败";
constexpr const char* kReceiveError = "%s-接收线程-接收数据出错:%s";
constexpr const char* kProcessStarted = "%s-数据处理线程启动!会话批次：%d";
constexpr const char* kProcessEnded = "%s-数据处理线程退出!";
constexpr const char* kProcessorText = "%s-数据处理线程--%s";
constexpr const char* kDecodeError = "%s-数据处理线程--解包错误:%s";
constexpr const char* kEncodeError = "%s-数据处理线程--压包错误:%s";
constexpr const char* kSendError = "%s-数据处理线程--发送数据错误";

struct Converted {
  Converted() {
    // unordered_map::emplace keeps the first entry if a code were listed twice.
    for (const ErrorEntry& e : kErrors) errors.emplace(e.code, platform::Utf8ToGbk(e.text));
  }
  std::unordered_map<int, std::string> errors;
  std::string unknown = platform::Utf8ToGbk(kUnknownError);
  // The order must match the fields of MessageFormats, since formats is filled by position from
  // strings[0] to strings[12]; a new text needs the same slot in both and the bound of 13 raised.
  std::string strings[13] = {
      platform::Utf8ToGbk(kName),         platform::Utf8ToGbk(kReceiveStarted),
      platform::Utf8ToGbk(kReceiveEnded), platform::Utf8ToGbk(kReconnected),
      platform::Utf8ToGbk(kSucceeded),    platform::Utf8ToGbk(kFailed),
      platform::Utf8ToGbk(kReceiveError), platform::Utf8ToGbk(kProcessStarted),
      platform::Utf8ToGbk(kProcessEnded), platform::Utf8ToGbk(kProcessorText),
      platform::Utf8ToGbk(kDecodeError),  platform::Utf8ToGbk(kEncodeError),
      platform::Utf8ToGbk(kSendError)};
  // Declared after strings, so it is initialized after them and its c_str pointers refer to the
  // finished GBK strings.
  MessageFormats formats{strings[0].c_str(), strings[1].c_str(),  strings[2].c_str(),
                         strings[3].c_str(), strings[4].c_str(),  strings[5].c_str(),
                         strings[6].c_str(), strings[7].c_str(),  strings[8].c_str(),
                         strings[9].c_str(), strings[10].c_str(), strings[11].c_str(),
                         strings[12].c_str()};
};

const Converted& Texts() {
  // Never deleted, so the pointers handed out stay valid through static destruction; the
  // function-local static makes first-use construction thread-safe.
  static const Converted* converted = new Converted;  // kept for the life of the process
  return *converted;
}

}  // namespace

const char* ErrorText(int code) {
  const Converted& texts = Texts();
  auto it = texts.errors.find(code);
  // A code missing from the table, such as 42, gets the unknown-error text rather than null.
  return it == texts.errors.end() ? texts.unknown.c_str() : it->second.c_str();
}

const MessageFormats& Formats() { return Texts().formats; }

}  // namespace recvpush
