// Shared pieces of the bill tests: a temporary directory that is also the
// current directory for the test (the copy changes it), and file helpers.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace bill_test {

class BillFilesTest : public ::testing::Test {
 protected:
  BillFilesTest() : saved_cwd_(std::filesystem::current_path()) {}
  ~BillFilesTest() override { std::filesystem::current_path(saved_cwd_); }

  std::string Path(std::string_view name) const { return (dir_ / name).string(); }
  std::string Write(std::string_view name, std::string_view bytes) const {
    return dir_.WriteFile(name, bytes).string();
  }
  std::string Read(std::string_view name) const {
    return testing_support::TempDir::ReadFile(dir_ / name);
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(dir_ / name); }
  void MakeDir(std::string_view name) const { std::filesystem::create_directories(dir_ / name); }

  // Sets a file's modification time to seconds + nanoseconds since 1970.
  static void SetModified(const std::string& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
  static timespec Modified(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
  }

  testing_support::TempDir dir_;

 private:
  std::filesystem::path saved_cwd_;
};

}  // namespace bill_test
