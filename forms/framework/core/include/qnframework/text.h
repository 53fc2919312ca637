// Text at the framework's boundary: GBK outside (requests, files), UTF-8 inside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qn {

std::string ToGbk(std::string_view utf8);
std::string FromGbk(std::string_view gbk);
// Splits text into lines at LF, dropping a CR before it.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace qn
