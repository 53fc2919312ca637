#include "notice.h"

#include <dlfcn.h>
#include <unistd.h>

namespace reader_vendor {

void Notify(const std::string& gbk_text) {
  // Looked up at each notice: the host may have loaded the function after us.
  using Hook = void (*)(const char*);
  if (auto hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "PLX_ReaderNotice"))) {
    hook(gbk_text.c_str());
    return;
  }
  const std::string line = gbk_text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace reader_vendor
