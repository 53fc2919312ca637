#include "platform/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// One conversion with iconv, replacing what cannot be converted with
// `replacement` and skipping one input byte.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
  }
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  size_t used = 0;
  while (src_left > 0) {
    char* dst = out.data() + used;
    size_t dst_left = out.size() - used;
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ or EINVAL: replace one byte and go on.
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2);
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      if (std::string_view(from) == "UTF-8") {
        // Skip the whole invalid or unconvertible UTF-8 sequence.
        unsigned char lead = static_cast<unsigned char>(*src);
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (len > src_left) len = src_left;
        src += len;
        src_left -= len;
      } else {
        ++src;
        --src_left;
      }
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, "?"); }

std::string GbkToUtf8(std::string_view gbk) {
  return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD");
}

std::string Utf8ToGb18030(std::string_view utf8) {
  return Convert("GB18030", "UTF-8", utf8, "?");
}

std::string Gb18030ToUtf8(std::string_view bytes) {
  return Convert("UTF-8", "GB18030", bytes, "\xEF\xBF\xBD");
}

size_t CopyGbkBounded(char* dest, size_t capacity, std::string_view gbk) {
  if (dest == nullptr || capacity == 0) return 0;
  size_t n = 0;
  while (n < gbk.size() && gbk[n] != '\0') {
    unsigned char c = static_cast<unsigned char>(gbk[n]);
    size_t width = (c >= 0x81 && c <= 0xFE && n + 1 < gbk.size()) ? 2 : 1;
    if (n + width > capacity - 1) break;
    n += width;
  }
  if (n > 0) std::memcpy(dest, gbk.data(), n);
  dest[n] = '\0';
  return n;
}

}  // namespace platform
