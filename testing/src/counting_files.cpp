/*
 * Installs itself as the platform's file system for its lifetime and passes each call on to the
 * system file system. Each file opened for reading is wrapped so that the bytes it returns are
 * added to one shared counter; replacements go straight through and are not counted.
 */
#include "testing/counting_files.h"

namespace testing_support {
namespace {

class CountedFile final : public platform::ReadableFile {
 public:
  CountedFile(std::unique_ptr<platform::ReadableFile> file, std::atomic<uint64_t>& count)
      : file_(std::move(file)), count_(count) {}
  const platform::FileFacts& Facts() const override { return file_->Facts(); }
  ptrdiff_t Read(char* buffer, size_t capacity, platform::FileError* error) override {
    const ptrdiff_t n = file_->Read(buffer, capacity, error);
    // Only positive results count; errors and end of file add nothing.
    if (n > 0) count_ += static_cast<uint64_t>(n);
    return n;
  }

 private:
  std::unique_ptr<platform::ReadableFile> file_;
  std::atomic<uint64_t>& count_;
};

}  // namespace

CountingFiles::CountingFiles() { platform::SetFileSystem(this); }

CountingFiles::~CountingFiles() { platform::SetFileSystem(nullptr); }

std::unique_ptr<platform::ReadableFile> CountingFiles::OpenForReading(const std::string& path,
                                                                      platform::FileError* error) {
  auto file = platform::SystemFileSystem().OpenForReading(path, error);
  if (!file) return nullptr;
  // The wrapper holds a reference to bytes_read_, so files opened here must not outlive this
  // object.
  return std::make_unique<CountedFile>(std::move(file), bytes_read_);
}

std::unique_ptr<platform::FileReplacement> CountingFiles::BeginReplace(
    const std::string& path, const platform::ReplaceOptions& options, platform::FileError* error) {
  return platform::SystemFileSystem().BeginReplace(path, options, error);
}

}  // namespace testing_support
