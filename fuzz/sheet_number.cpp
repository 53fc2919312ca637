// The base layer's numbers as text, both ways: FormatFloat with an outside
// format, FloatToStr, and the parsers. Input: a value (8 bytes), a format
// piece (one-byte length, bytes), then the text to parse.
#include <cstdint>
#include <string>

#include "input_cursor.h"
#include "zqbase/exceptions.h"
#include "zqbase/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const double value = input.Double();
  const std::string format = input.Piece();
  const std::string text = input.Rest();
  zqbase::FormatFloat(format, value);
  zqbase::FloatToStr(value);
  zqbase::RoundToInt32(value);
  if (auto parsed = zqbase::TryStrToFloat(text)) zqbase::FormatFloat(format, *parsed);
  zqbase::TryStrToInt(text);
  // The raising forms raise only the library's conversion error.
  try {
    zqbase::StrToFloat(text);
  } catch (const zqbase::EConvertError&) {
  }
  try {
    zqbase::StrToInt(text);
  } catch (const zqbase::EConvertError&) {
  }
  return 0;
}
