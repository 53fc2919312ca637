// Notices to the person at the reader. A host replaces where they go by
// defining and exporting PLX_ReaderNotice; otherwise they go to standard error.
#pragma once

#include <string>

namespace reader_vendor {

void Notify(const std::string& gbk_text);

}  // namespace reader_vendor
