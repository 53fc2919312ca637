// A link-time double of the application-layer client: every function records
// its name and arguments and returns the scripted result.
#pragma once

#include <string>

namespace recording {

extern std::string last_call;
extern long next_result;

}  // namespace recording
