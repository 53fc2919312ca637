// The base layer's edit-mask formatter over an outside mask and value.
// Input: a mask piece (one-byte length, bytes), then the value.
#include <cstdint>
#include <string>

#include "input_cursor.h"
#include "zqbase/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const std::string mask = input.Piece();
  const std::string value = input.Rest();
  zqbase::FormatMaskText(mask, value);
  return 0;
}
