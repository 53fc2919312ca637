#include "file_system.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"
#include "platform/file_time.h"

namespace bill {
namespace {

// A file of the platform's seam as the line reader reads it.
class SeamReadableFile final : public ReadableFile {
 public:
  explicit SeamReadableFile(std::unique_ptr<platform::ReadableFile> file)
      : file_(std::move(file)) {}
  ssize_t Read(char* buffer, size_t capacity) override {
    platform::FileError ignored;
    return file_->Read(buffer, capacity, &ignored);
  }

 private:
  std::unique_ptr<platform::ReadableFile> file_;
};

class PosixFileSystem final : public FileSystem {
 public:
  Lookup Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      return errno == ENOENT || errno == ENOTDIR ? Lookup::kMissing : Lookup::kFailed;
    }
    info->is_directory = S_ISDIR(st.st_mode);
    info->file_time = platform::FileTimeFromTimespec(st.st_mtim);
    info->device = st.st_dev;
    info->inode = st.st_ino;
    return Lookup::kFound;
  }

  bool MakeDirectory(const std::string& path) override { return ::mkdir(path.c_str(), 0777) == 0; }

  bool ChangeDirectory(const std::string& path) override { return ::chdir(path.c_str()) == 0; }

  bool CurrentDirectory(std::string* path) override {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return false;
    *path = cwd;
    ::free(cwd);
    return true;
  }

  bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    entries->clear();
    errno = 0;
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      // A link counts as what it points at; a dangling link as a file.
      const bool is_dir = ::fstatat(::dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
      entries->push_back({name, is_dir});
      errno = 0;
    }
    if (errno != 0) ok = false;
    ::closedir(dir);
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return ok;
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  // Through the platform's seam: a temporary file beside the target takes
  // the copy with the source's mode and times (so a bill copied again
  // unchanged still passes the reader's stamp check) and is renamed over
  // the target once whole.
  bool CopyFile(const std::string& from, const std::string& to) override {
    platform::FileError ignored;  // the caller's text names both files
    return platform::CopyFile(platform::CurrentFileSystem(), from, to, &ignored);
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    platform::FileError ignored;
    std::unique_ptr<platform::ReadableFile> file =
        platform::CurrentFileSystem().OpenForReading(path, &ignored);
    if (!file) return nullptr;
    return std::make_unique<SeamReadableFile>(std::move(file));
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace bill
