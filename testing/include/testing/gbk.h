// Helpers for assertions on GBK bytes: expectations are written in UTF-8 and
// converted, so a test reads naturally and still compares bytes.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The GBK bytes of a UTF-8 literal.
std::string Gbk(std::string_view utf8);

// Lower-case hex of bytes, for readable failure messages.
std::string Hex(std::string_view bytes);

// Bytes from a hex string; spaces are ignored.
std::string FromHex(std::string_view hex);

}  // namespace testing_support
