// The bill-file line reader over a file's bytes: text-mode reading (carriage
// returns, the end-of-file mark), line counting, and the split of the wanted
// line into its four parts. The file lives in memory behind the library's
// file-system seam and hands out its bytes in reads of varying size. Input:
// the wanted line number (one byte), the read size (one byte), the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "input_cursor.h"
#include "read_line.h"

namespace {

class MemoryFile final : public bill::ReadableFile {
 public:
  MemoryFile(const std::string& bytes, size_t step) : bytes_(bytes), step_(step) {}
  ssize_t Read(char* buffer, size_t capacity) override {
    const size_t n = std::min({capacity, step_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  const std::string& bytes_;
  size_t step_;
  size_t pos_ = 0;
};

// One bill file, "/bills/day/b.txt", and nothing else.
class OneFileSystem final : public bill::FileSystem {
 public:
  OneFileSystem(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  bill::Lookup Stat(const std::string& path, bill::FileInfo* info) override {
    if (path != kPath) return bill::Lookup::kMissing;
    *info = bill::FileInfo{};
    info->file_time = 133000000000000000ULL;
    return bill::Lookup::kFound;
  }
  bool MakeDirectory(const std::string&) override { return false; }
  bool ChangeDirectory(const std::string&) override { return false; }
  bool CurrentDirectory(std::string* path) override {
    *path = "/";
    return true;
  }
  bool ListDirectory(const std::string&, std::vector<bill::DirEntry>*) override { return false; }
  bool RemoveFile(const std::string&) override { return false; }
  bool CopyFile(const std::string&, const std::string&) override { return false; }
  std::unique_ptr<bill::ReadableFile> OpenForReading(const std::string& path) override {
    if (path != kPath) return nullptr;
    return std::make_unique<MemoryFile>(bytes_, step_);
  }

  static constexpr const char* kPath = "/bills/day/b.txt";

 private:
  std::string bytes_;
  size_t step_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  int line_number = input.Byte();
  const size_t step = input.Byte() % 64 + 1;
  OneFileSystem fs(input.Rest(), step);
  int stamp_low = 0;
  int stamp_high = 0;
  int at_end = -1;
  char parts[bill::kPartCount][bill::kPartBufferBytes];
  int counts[bill::kPartCount] = {};
  bill::LineCursor cursor{&line_number, &stamp_low, &stamp_high, &at_end, {}, {}};
  for (int k = 0; k < bill::kPartCount; ++k) {
    std::memset(parts[k], '#', sizeof parts[k]);
    cursor.parts[k] = parts[k];
    cursor.counts[k] = &counts[k];
  }
  bill::LineRequest request{"txt", "b", "day", "/bills"};
  std::string error_text;
  // Every line from the chosen one to the end, as a caller walks a file.
  for (int i = 0; i < 4 && at_end != 1; ++i) {
    if (bill::ReadBillLine(fs, request, cursor, &error_text) != 0) break;
  }
  return 0;
}
