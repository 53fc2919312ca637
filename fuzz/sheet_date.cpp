// The base layer's dates and times as text, both ways: FormatDateTime with an
// outside pattern, the fixed forms, and the parsers. Input: a date-time
// (8 bytes), a pattern piece (one-byte length, bytes), then the text to parse.
#include <cstdint>
#include <string>

#include "input_cursor.h"
#include "zqbase/exceptions.h"
#include "zqbase/format.h"

namespace {

// A date-time the library cannot show raises its conversion error, nothing else.
template <typename F>
void Shown(F&& show) {
  try {
    show();
  } catch (const zqbase::EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const double when = input.Double();
  const std::string pattern = input.Piece();
  const std::string text = input.Rest();
  Shown([&] { zqbase::FormatDateTime(pattern, when); });
  Shown([&] { zqbase::DateTimeToStr(when); });
  for (const auto& parsed :
       {zqbase::TryStrToDate(text), zqbase::TryStrToTime(text), zqbase::TryStrToDateTime(text)}) {
    if (parsed) Shown([&] { zqbase::FormatDateTime(pattern, *parsed); });
  }
  Shown([&] { zqbase::StrToDate(text); });
  Shown([&] { zqbase::StrToTime(text); });
  Shown([&] { zqbase::StrToDateTime(text); });
  return 0;
}
