#include "file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/file_time.h"

namespace bill {
namespace {

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

ssize_t ReadRetrying(int fd, char* buffer, size_t capacity) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, capacity);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Opens a regular file for reading; -1 for anything else. The open does not
// wait: a named pipe would otherwise hold the caller until a writer comes.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class PosixReadableFile final : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ssize_t Read(char* buffer, size_t capacity) override {
    return ReadRetrying(fd_.get(), buffer, capacity);
  }

 private:
  Fd fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    info->is_directory = S_ISDIR(st.st_mode);
    info->file_time = platform::FileTimeFromTimespec(st.st_mtim);
    info->device = st.st_dev;
    info->inode = st.st_ino;
    return true;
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

  bool CopyFile(const std::string& from, const std::string& to) override {
    Fd source(OpenRegularFile(from));
    struct stat st;
    if (source.get() < 0 || ::fstat(source.get(), &st) != 0) return false;

    std::string temp = DirectoryOf(to) + "/.qnbill-copy-XXXXXX";
    Fd target(::mkostemp(temp.data(), O_CLOEXEC));
    if (target.get() < 0) return false;
    const bool copied = CopyBytes(source.get(), target.get()) &&
                        ::fchmod(target.get(), st.st_mode & 07777) == 0 &&
                        SetTimes(target.get(), st) && ::fsync(target.get()) == 0 &&
                        target.Close() && ::rename(temp.c_str(), to.c_str()) == 0;
    if (!copied) ::unlink(temp.c_str());
    return copied;
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixReadableFile>(fd);
  }

 private:
  static bool CopyBytes(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ReadRetrying(from, buffer, sizeof buffer);
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
    }
  }

  // A copy keeps the source's times, so a bill copied again unchanged still
  // passes the reader's stamp check.
  static bool SetTimes(int fd, const struct stat& st) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(fd, times) == 0;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace bill
