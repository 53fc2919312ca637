// The GBK and GB18030 codecs over iconv. iconv does the mapping; this file
// decides what a unit of input is, so that ill-formed input costs exactly one
// replacement per ill-formed unit and never swallows or invents the text
// after it, and it completes glibc's GB18030 table where it has no code for
// a character (24 private-use code points).
#include "platform/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace platform {
namespace {

constexpr std::string_view kQuestionMark = "?";
constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEuroSign = "\xE2\x82\xAC";         // U+20AC

enum class Charset { kUtf8, kGbk, kGb18030 };

const char* IconvName(Charset c) {
  switch (c) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kGbk:
      return "GBK";
    case Charset::kGb18030:
      return "GB18030";
  }
  return "";
}

// One unit of input: a character's bytes when well-formed, else the longest
// start of a character before the byte that broke it (at least one byte).
// Conversion resumes at the next byte that can start a character.
struct Unit {
  size_t length;
  bool well_formed;
};

bool In(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// GBK: ASCII, 0x80 (the euro sign of the code page), or a lead 81..FE and a
// trail 40..7E or 80..FE. GB18030 adds lead, 30..39, 81..FE, 30..39; it has
// no single 0x80 but reads it as GBK does, so GBK text loses nothing.
Unit NextGbUnit(Charset c, std::string_view in, size_t i) {
  const size_t left = in.size() - i;
  const auto at = [&](size_t k) { return static_cast<uint8_t>(in[i + k]); };
  const uint8_t b0 = at(0);
  if (b0 <= 0x80) return {1, true};
  if (b0 == 0xFF || left < 2) return {1, false};
  const uint8_t b1 = at(1);
  if (In(b1, 0x40, 0x7E) || In(b1, 0x80, 0xFE)) return {2, true};
  if (c == Charset::kGbk || !In(b1, 0x30, 0x39)) return {1, false};
  if (left < 3 || !In(at(2), 0x81, 0xFE)) return {2, false};
  if (left < 4 || !In(at(3), 0x30, 0x39)) return {3, false};
  return {4, true};
}

// UTF-8 by the table of well-formed byte sequences; an ill-formed unit is the
// maximal start of a well-formed sequence, or one byte.
Unit NextUtf8Unit(std::string_view in, size_t i) {
  const size_t left = in.size() - i;
  const auto at = [&](size_t k) { return static_cast<uint8_t>(in[i + k]); };
  const uint8_t b0 = at(0);
  if (b0 < 0x80) return {1, true};
  size_t need;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (In(b0, 0xC2, 0xDF)) {
    need = 2;
  } else if (In(b0, 0xE0, 0xEF)) {
    need = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (In(b0, 0xF0, 0xF4)) {
    need = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {1, false};
  }
  size_t k = 1;
  for (; k < need && k < left; ++k) {
    const uint8_t lo = k == 1 ? low : 0x80;
    const uint8_t hi = k == 1 ? high : 0xBF;
    if (!In(at(k), lo, hi)) break;
  }
  return {k, k == need};
}

// Whether a character can start at this byte.
bool CanStart(Charset c, uint8_t b) {
  if (c == Charset::kUtf8) return b < 0x80 || In(b, 0xC2, 0xF4);
  return b != 0xFF;
}

// The next unit; an ill-formed one also takes the bytes after it that cannot
// start a character, so that it costs one replacement.
Unit NextUnit(Charset c, std::string_view in, size_t i) {
  Unit u = c == Charset::kUtf8 ? NextUtf8Unit(in, i) : NextGbUnit(c, in, i);
  if (!u.well_formed) {
    while (i + u.length < in.size() && !CanStart(c, static_cast<uint8_t>(in[i + u.length]))) {
      ++u.length;
    }
  }
  return u;
}

// Where glibc's GB18030 table departs from the standard's current edition:
// it has no code for these private-use characters, and it reads the six
// two-byte codes that the standard still gives to private-use characters as
// the ideographs those stand for (which have four-byte codes of their own).
struct Special {
  uint32_t code_point;
  std::string_view bytes;
};
constexpr Special kGb18030Specials[] = {
    {0xE78D, "\x84\x31\x82\x36"},  {0xE78E, "\x84\x31\x82\x38"},  {0xE78F, "\x84\x31\x82\x37"},
    {0xE790, "\x84\x31\x82\x39"},  {0xE791, "\x84\x31\x83\x30"},  {0xE792, "\x84\x31\x83\x31"},
    {0xE793, "\x84\x31\x83\x32"},  {0xE794, "\x84\x31\x83\x33"},  {0xE795, "\x84\x31\x83\x34"},
    {0xE796, "\x84\x31\x83\x35"},  {0xE81E, "\x82\x35\x90\x37"},  {0xE826, "\x82\x35\x90\x38"},
    {0xE82B, "\x82\x35\x90\x39"},  {0xE82C, "\x82\x35\x91\x30"},  {0xE832, "\x82\x35\x91\x31"},
    {0xE843, "\x82\x35\x91\x32"},  {0xE854, "\x82\x35\x91\x33"},  {0xE864, "\x82\x35\x91\x34"},
    {0xE816, "\xFE\x51"},          {0xE817, "\xFE\x52"},          {0xE818, "\xFE\x53"},
    {0xE831, "\xFE\x6C"},          {0xE83B, "\xFE\x76"},          {0xE855, "\xFE\x91"},
    {0x20087, "\x95\x32\x90\x31"}, {0x20089, "\x95\x32\x90\x33"}, {0x200CC, "\x95\x32\x97\x30"},
    {0x215D7, "\x95\x36\xB9\x37"}, {0x2298F, "\x96\x30\xBA\x35"}, {0x241FE, "\x96\x35\xB6\x30"},
};

uint32_t DecodeUtf8(std::string_view unit) {
  const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(unit[k])); };
  switch (unit.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::string EncodeUtf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Whether a unit may be in the table at all: a cheap test that keeps the
// search off the common path.
bool MayBeSpecial(Charset from, std::string_view unit) {
  const auto lead = static_cast<uint8_t>(unit[0]);
  if (from == Charset::kGb18030) {
    if (unit.size() == 1) return lead == 0x80;
    if (unit.size() == 2) return lead == 0xFE;
    return unit.size() == 4 && (lead == 0x82 || lead == 0x84 || lead == 0x95 || lead == 0x96);
  }
  return (unit.size() == 3 && lead == 0xEE) || (unit.size() == 4 && lead == 0xF0);
}

// The output of a well-formed unit that glibc must not map itself, if any.
std::string_view SpecialOutput(Charset from, Charset to, std::string_view unit,
                               std::string& scratch) {
  if (from == Charset::kGbk || to == Charset::kGbk || !MayBeSpecial(from, unit)) return {};
  if (from == Charset::kGb18030) {
    if (unit.size() == 1) return kEuroSign;
    for (const Special& s : kGb18030Specials) {
      if (unit == s.bytes) {
        scratch = EncodeUtf8(s.code_point);
        return scratch;
      }
    }
    return {};
  }
  const uint32_t cp = DecodeUtf8(unit);
  for (const Special& s : kGb18030Specials) {
    if (cp == s.code_point) return s.bytes;
  }
  return {};
}

class Converter {
 public:
  Converter(Charset from, Charset to)
      : from_(from), cd_(iconv_open(IconvName(to), IconvName(from))) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv_open failed: ") + IconvName(from) + " -> " +
                               IconvName(to));
    }
    replacement_ = to == Charset::kUtf8 ? kReplacementChar : kQuestionMark;
    to_ = to;
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Run(std::string_view in) {
    // A converter serves many texts: each starts from the initial state.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out_.assign(in.size() * 2 + 16, '\0');
    used_ = 0;
    size_t run = 0;  // start of the well-formed units not converted yet
    size_t i = 0;
    std::string scratch;
    while (i < in.size()) {
      if (static_cast<uint8_t>(in[i]) < 0x80) {  // ASCII: the common case
        ++i;
        continue;
      }
      const Unit u = NextUnit(from_, in, i);
      const std::string_view unit = in.substr(i, u.length);
      const std::string_view special =
          u.well_formed ? SpecialOutput(from_, to_, unit, scratch) : std::string_view();
      if (u.well_formed && special.empty()) {
        i += u.length;
        continue;
      }
      Flush(in.substr(run, i - run));
      Append(u.well_formed ? special : replacement_);
      i += u.length;
      run = i;
    }
    Flush(in.substr(run));
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  // Room for `n` more bytes; the buffer grows by doubling, so the work stays
  // linear however many replacements the input needs.
  void Reserve(size_t n) {
    if (out_.size() - used_ < n) out_.resize(std::max(out_.size() * 2, used_ + n));
  }

  void Append(std::string_view bytes) {
    Reserve(bytes.size());
    std::memcpy(out_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  // Converts well-formed units; a unit iconv cannot map (a character the
  // target lacks) gives one replacement.
  void Flush(std::string_view units) {
    char* src = const_cast<char*>(units.data());
    size_t src_left = units.size();
    while (src_left > 0) {
      Reserve(16);
      char* dst = out_.data() + used_;
      size_t dst_left = out_.size() - used_;
      const size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      used_ = out_.size() - dst_left;
      if (rc != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        Reserve(out_.size());  // doubles
        continue;
      }
      const size_t length = NextUnit(from_, std::string_view(src, src_left), 0).length;
      Append(replacement_);
      src += length;
      src_left -= length;
    }
  }

  Charset from_;
  Charset to_;
  iconv_t cd_;
  std::string_view replacement_;
  std::string out_;  // the output so far is its first used_ bytes
  size_t used_ = 0;
};

std::string Convert(Charset from, Charset to, std::string_view in) {
  // ASCII is the same bytes in all three code pages.
  if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    return std::string(in);
  }
  // Opening a converter costs far more than most texts: each thread keeps
  // the ones it has used.
  thread_local std::unique_ptr<Converter> converters[3][3];
  std::unique_ptr<Converter>& converter =
      converters[static_cast<int>(from)][static_cast<int>(to)];
  if (converter == nullptr) converter = std::make_unique<Converter>(from, to);
  return converter->Run(in);
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  return Convert(Charset::kUtf8, Charset::kGbk, utf8);
}

std::string GbkToUtf8(std::string_view gbk) { return Convert(Charset::kGbk, Charset::kUtf8, gbk); }

std::string Utf8ToGb18030(std::string_view utf8) {
  return Convert(Charset::kUtf8, Charset::kGb18030, utf8);
}

std::string Gb18030ToUtf8(std::string_view bytes) {
  return Convert(Charset::kGb18030, Charset::kUtf8, bytes);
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
