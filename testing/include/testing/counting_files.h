// The machine's file system with a count of the bytes read through it, put
// in use for one scope: a test tells how much of a file its caller read
// before refusing it, without a clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/file_system.h"

namespace testing_support {

class CountingFiles final : public platform::FileSystem {
 public:
  CountingFiles();  // in use from here
  ~CountingFiles() override;  // the machine's again
  CountingFiles(const CountingFiles&) = delete;
  CountingFiles& operator=(const CountingFiles&) = delete;

  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         platform::FileError* error) override;
  std::unique_ptr<platform::FileReplacement> BeginReplace(const std::string& path,
                                                          const platform::ReplaceOptions& options,
                                                          platform::FileError* error) override;

  uint64_t bytes_read() const { return bytes_read_.load(); }

 private:
  std::atomic<uint64_t> bytes_read_{0};
};

}  // namespace testing_support
