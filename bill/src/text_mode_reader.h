// Reading a file as the callers' C run time reads it in text mode, one
// fgets-sized read after the other.
#pragma once

#include <string>

#include "file_system.h"

namespace bill {

// Bytes of a file in text mode: CR LF reads as LF (a lone CR stays), and a
// Ctrl-Z byte ends the data.
class TextModeReader {
 public:
  explicit TextModeReader(ReadableFile& file) : file_(file) {}
  // The next byte, or -1 at the end of the data (a read error ends it too).
  int Get();

 private:
  int RawGet();

  ReadableFile& file_;
  char buffer_[16 * 1024];
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ended_ = false;
  int pushed_back_ = -1;
};

// Splits text into reads of at most kMaxReadBytes bytes up to the next line
// feed, which is consumed and not kept; a longer line continues in the next
// read. The read that meets the end of the data is the last one, so data that
// ends with a line feed gives one more (empty) read than it has lines.
class LineReads {
 public:
  static constexpr size_t kMaxReadBytes = 1023;

  explicit LineReads(ReadableFile& file) : text_(file) {}
  // False once the read that met the end has been returned.
  bool Next(std::string* line);

 private:
  TextModeReader text_;
  bool at_end_ = false;
};

}  // namespace bill
