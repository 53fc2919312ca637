// The library's error codes and texts. Texts are GBK (code page 936) as they
// cross the exports; the UTF-8 originals live in messages.cpp only.
#pragma once

#include <string>

namespace vexa {

// Error codes of the library.
namespace code {
inline constexpr int kTimeout = 100;
inline constexpr int kCommunication = -103;
inline constexpr int kBufferTooSmall = -104;
inline constexpr int kUnexpectedMessage = -105;
inline constexpr int kBadLength = -107;
inline constexpr int kBadPriority = -108;
inline constexpr int kInvalidId = -109;
inline constexpr int kNoConnection = -110;
inline constexpr int kBadProxyType = -111;
inline constexpr int kNotInitialised = -112;
inline constexpr int kAlreadyRegistered = -114;
inline constexpr int kAlreadyLoggedIn = -308;
inline constexpr int kFileError = -309;
inline constexpr int kNotLoggedIn = -314;
inline constexpr int kBadParameter = -315;
}  // namespace code

enum class Message {
  kWaitDataTimeout,           // 100 "等待数据超时"
  kWaitMessageTimeout,        // 100 "等待消息超时"
  kCommunicationError,        // -103 "通讯错误:%d" (socket error number)
  kServerDisconnected,        // -103 "服务程序已断开"
  kCrcError,                  // -103 "CRC校验错"
  kProxyConnectFailed,        // -103 "连接代理服务器失败:%d"
  kProxyLinkFailed,           // -103 "建立代理链路失败"
  kCertificationUnsupported,  // -103 "不支持认证"
  kCertificationDataInvalid,  // -103 "认证数据不合法"
  kLocalCertificationFailed,  // -103 "本地认证未通过"
  kReceiveBufferTooSmall,     // -104 "接收缓冲区不足"
  kUnexpectedMessage,         // -105 "非预期的消息:%d" (type)
  kUnexpectedData,            // -105 "非预期的消息:%d,%d" (type, length)
  kPacketTooSmall,            // -107 "数据包太小"
  kPacketTooLarge,            // -107 "数据包太大"
  kPriorityError,             // -108 "优先级错误"
  kInvalidId,                 // -109 "无效的ID:%d"
  kNoConnection,              // -110 "无连接"
  kUnsupportedProxyType,      // -111 "不支持的代理类型"
  kNotInitialised,            // -112 "未初始化"
  kRegisteredAsSlot,          // -114 "已登记为邮槽"
  kRegisteredAsService,       // -114 "已登记为服务"
  kAlreadyLoggedIn,           // -308 "已登录"
  kOpenFileFailed,            // -309 "打开文件:%s失败"
  kReadFileFailed,            // -309 "读文件:%s失败"
  kCreateFileFailed,          // -309 "创建文件:%s失败"
  kWriteFileFailed,           // -309 "写文件:%s失败"
  kNotLoggedIn,               // -314 "未登录"
  kParameterError,            // -315 "参数错误"
  kCount
};

// The error code that goes with a message.
int MessageCode(Message message);

// The GBK text (a printf template where the comment above shows arguments).
const std::string& MessageText(Message message);

}  // namespace vexa
