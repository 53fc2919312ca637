/*
 * Reproduces text-mode C reading. RawGet refills a 16 KiB buffer and ends the data at a Ctrl-Z
 * byte, at the file's end or on a read error. Get turns CR LF into LF with a one-byte push-back,
 * and LineReads gathers Get's bytes into reads.
 */
#include "text_mode_reader.h"

namespace bill {
namespace {
constexpr int kCtrlZ = 0x1A;
}  // namespace

int TextModeReader::RawGet() {
  if (pushed_back_ >= 0) {
    const int c = pushed_back_;
    pushed_back_ = -1;
    return c;
  }
  // Once ended, the file is never read again.
  if (ended_) return -1;
  if (pos_ == size_) {
    const ssize_t n = file_.Read(buffer_, sizeof buffer_);
    if (n <= 0) {
      ended_ = true;
      return -1;
    }
    size_ = static_cast<size_t>(n);
    pos_ = 0;
  }
  const int c = static_cast<unsigned char>(buffer_[pos_++]);
  if (c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return c;
}

int TextModeReader::Get() {
  const int c = RawGet();
  if (c != '\r') return c;
  const int next = RawGet();
  if (next == '\n') return '\n';
  // At the end nothing is pushed, so a final CR is returned alone.
  if (next >= 0) pushed_back_ = next;
  return '\r';
}

bool LineReads::Next(std::string* line) {
  if (at_end_) return false;
  line->clear();
  // Stopping at 1023 bytes leaves the rest of the line for the next read.
  while (line->size() < kMaxReadBytes) {
    const int c = text_.Get();
    if (c < 0) {
      at_end_ = true;
      break;
    }
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace bill
