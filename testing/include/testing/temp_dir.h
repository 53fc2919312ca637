// A directory under the system's temporary folder that is removed, with all
// it holds, when the object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `bytes` to the file `name` (relative to the directory), creating
  // parent folders; returns its full path.
  std::filesystem::path WriteFile(std::string_view name, std::string_view bytes) const;
  // Reads a whole file as bytes.
  static std::string ReadFile(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
