#pragma once

#include <string>

namespace reader_serial {

extern const char kVersionText[];
// The reader maker's name followed by "reader library", in GBK.
const std::string& DescriptionText();

}  // namespace reader_serial
