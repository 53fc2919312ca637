/*
 * Keeps the processor's texts as UTF-8 format strings and hands out GBK copies made once.
 */
#include "procpush/texts.h"

#include <string>

#include "platform/gbk.h"

namespace procpush {
namespace {

// Written in UTF-8; callers receive them in GBK.
constexpr const char* kNotPushData = "非推送数据:%u";
constexpr const char* kControl = "收到控制消息：%u";
constexpr const char* kOtherBatch = "当前会话批次为:%ld，但是收到批次为:%ld的数据!";
constexpr const char* kStale = "丢弃废弃包!appid:%d,pushdate:%ld,PushID:%ld";
constexpr const char* kAccepted = "收到正常的推送数据包";

struct Converted {
  std::string not_push_data = platform::Utf8ToGbk(kNotPushData);
  std::string control = platform::Utf8ToGbk(kControl);
  std::string other_batch = platform::Utf8ToGbk(kOtherBatch);
  std::string stale = platform::Utf8ToGbk(kStale);
  std::string accepted = platform::Utf8ToGbk(kAccepted);
  // Declared after the strings, so they are built first; the pointers stay valid because the
  // Converted object is const and never deleted.
  Texts texts{not_push_data.c_str(), control.c_str(), other_batch.c_str(), stale.c_str(),
              accepted.c_str()};
};

}  // namespace

const Texts& GbkTexts() {
  // A function-local static is initialised once even when first calls race.
  static const Converted* converted = new Converted;  // kept for the life of the process
  return converted->texts;
}

}  // namespace procpush
