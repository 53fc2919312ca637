// The code-page codec over outside bytes: GBK and GB18030 to UTF-8, UTF-8 to
// both, and the bounded GBK copy that never splits a character. Input: a
// capacity byte for the bounded copy, then the text.
#include <cstdint>
#include <string>
#include <vector>

#include "input_cursor.h"
#include "platform/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const size_t capacity = input.Byte();
  const std::string text = input.Rest();
  const std::string utf8 = platform::GbkToUtf8(text);
  platform::Utf8ToGbk(utf8);
  platform::Utf8ToGbk(text);
  platform::Gb18030ToUtf8(text);
  platform::Utf8ToGb18030(text);
  std::vector<char> out(capacity + 1, '#');
  platform::CopyGbkBounded(out.data(), capacity, text);
  return 0;
}
