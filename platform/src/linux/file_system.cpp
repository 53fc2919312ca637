#include "platform/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

namespace platform {
namespace {

// How many symbolic links a target may pass through, as the kernel allows.
constexpr int kMaxLinkHops = 40;
constexpr char kNotRegular[] = "Not a regular file";

FileError SystemError(const std::string& path, int code) {
  return FileError{path, std::strerror(code), code};
}

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports a failure, which
  // for a written file can be the first word of a full disk.
  bool Close() { return ::close(Release()) == 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// While alive, a write past the process's file-size limit fails with EFBIG
// instead of ending the process: SIGXFSZ is held back in this thread, and
// one raised meanwhile is taken off before the mask is restored.
class FileSizeSignalHold {
 public:
  FileSizeSignalHold() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &old_mask_);
  }
  ~FileSizeSignalHold() {
    if (raised_) {
      const timespec no_wait{0, 0};
      while (sigtimedwait(&signal_, nullptr, &no_wait) == SIGXFSZ) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  FileSizeSignalHold(const FileSizeSignalHold&) = delete;
  FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;
  void NoteRaised() { raised_ = true; }

 private:
  sigset_t signal_;
  sigset_t old_mask_;
  bool raised_ = false;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FileFacts FactsOf(const struct stat& st) {
  FileFacts facts;
  facts.size = static_cast<uint64_t>(st.st_size);
  facts.mode = st.st_mode & 07777;
  facts.accessed = st.st_atim;
  facts.modified = st.st_mtim;
  return facts;
}

class SystemReadableFile final : public ReadableFile {
 public:
  SystemReadableFile(int fd, std::string path, const FileFacts& facts)
      : fd_(fd), path_(std::move(path)), facts_(facts) {}
  const FileFacts& Facts() const override { return facts_; }
  ptrdiff_t Read(char* buffer, size_t capacity, FileError* error) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, capacity);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      *error = SystemError(path_, errno);
      return -1;
    }
  }

 private:
  Descriptor fd_;
  std::string path_;
  FileFacts facts_;
};

// Follows symbolic links at the end of `path` to the name the file has (or
// will have). Links inside the folders need no care: the rename goes into
// the folder the path reaches. `existing` receives the file's status when it
// is there.
bool ResolveTarget(const std::string& path, std::string* resolved, struct stat* existing,
                   bool* exists, FileError* error) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(at.c_str(), existing) != 0) {
      if (errno != ENOENT) {
        *error = SystemError(path, errno);
        return false;
      }
      *exists = false;
      break;
    }
    if (!S_ISLNK(existing->st_mode)) {
      *exists = true;
      break;
    }
    if (hops == kMaxLinkHops) {
      *error = SystemError(path, ELOOP);
      return false;
    }
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n < 0 || static_cast<size_t>(n) >= sizeof link) {
      *error = SystemError(path, n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string points_to(link, static_cast<size_t>(n));
    at = points_to.front() == '/' ? points_to : FolderOf(at) + "/" + points_to;
  }
  *resolved = at;
  return true;
}

class SystemReplacement final : public FileReplacement {
 public:
  SystemReplacement(int fd, std::string path, std::string target, std::string temp,
                    const ReplaceOptions& options)
      : fd_(fd),
        path_(std::move(path)),
        target_(std::move(target)),
        temp_(std::move(temp)),
        options_(options) {}

  ~SystemReplacement() override {
    if (!committed_) ::unlink(temp_.c_str());
  }

  bool Append(const char* data, size_t size, FileError* error) override {
    if (!Usable(error)) return false;
    FileSizeSignalHold hold;
    while (size > 0) {
      const ssize_t n = ::write(fd_.get(), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int code = n < 0 ? errno : EIO;
        if (code == EFBIG) hold.NoteRaised();
        return Fail(code, error);
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool Commit(FileError* error) override {
    if (!Usable(error)) return false;
    if (options_.accessed || options_.modified) {
      timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
      if (options_.accessed) times[0] = *options_.accessed;
      if (options_.modified) times[1] = *options_.modified;
      if (::futimens(fd_.get(), times) != 0) return Fail(errno, error);
    }
    int synced;
    do {
      synced = ::fsync(fd_.get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) return Fail(errno, error);
    if (!fd_.Close()) return Fail(errno, error);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno, error);
    committed_ = true;
    SyncFolder();
    return true;
  }

 private:
  bool Usable(FileError* error) {
    if (failed_ || committed_ || fd_.get() < 0) {
      *error = failed_ ? failure_ : SystemError(path_, EBADF);
      return false;
    }
    return true;
  }

  bool Fail(int code, FileError* error) {
    failed_ = true;
    failure_ = SystemError(path_, code);
    *error = failure_;
    return false;
  }

  // The rename reaches the disk with the folder. Not reported: the new file
  // is in place by now, and a caller told otherwise would believe the old
  // one still there.
  void SyncFolder() {
    Descriptor folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
  }

  Descriptor fd_;
  std::string path_;    // as the caller named it, for messages
  std::string target_;  // where the file is, links followed
  std::string temp_;
  ReplaceOptions options_;
  bool committed_ = false;
  bool failed_ = false;
  FileError failure_;
};

class SystemFiles final : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, FileError* error) override {
    // Looked at before opening: opening a device can act on it, and a named
    // pipe would hold the caller until a writer came. Checked again on the
    // descriptor, as the name may change in between.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      *error = SystemError(path, errno);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = NotRegular(path, st);
      return nullptr;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      *error = SystemError(path, errno);
      return nullptr;
    }
    Descriptor guard(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = FileError{path, kNotRegular, 0};
      return nullptr;
    }
    // O_NONBLOCK may stay: reads of a regular file do not heed it.
    return std::make_unique<SystemReadableFile>(guard.Release(), path, FactsOf(st));
  }

  std::unique_ptr<FileReplacement> BeginReplace(const std::string& path,
                                                const ReplaceOptions& options,
                                                FileError* error) override {
    std::string target;
    struct stat existing {};
    bool exists = false;
    if (!ResolveTarget(path, &target, &existing, &exists, error)) return nullptr;
    if (exists && !S_ISREG(existing.st_mode)) {
      *error = NotRegular(path, existing);
      return nullptr;
    }
    std::string temp;
    Descriptor fd(CreateSibling(target, &temp));
    if (fd.get() < 0) {
      *error = SystemError(path, errno);
      return nullptr;
    }
    // Owner first: a change of owner clears the set-id bits the mode gives.
    if (exists) {
      [[maybe_unused]] const int owned = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    std::optional<unsigned> mode = options.mode;
    if (!mode && exists) mode = existing.st_mode & 07777;
    if (mode && ::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0) {
      const int code = errno;
      ::unlink(temp.c_str());
      *error = SystemError(path, code);
      return nullptr;
    }
    return std::make_unique<SystemReplacement>(fd.Release(), path, target, temp, options);
  }

 private:
  static FileError NotRegular(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return SystemError(path, EISDIR);
    return FileError{path, kNotRegular, 0};
  }

  // A new file beside `target`, hidden by its leading dot and named so that
  // no other save, in this process or another, picks the same. The name is
  // short and does not grow with the target's: a target whose name is as
  // long as the system allows can be saved too. Created under the umask, as
  // the target would be.
  static int CreateSibling(const std::string& target, std::string* temp) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FolderOf(target) + "/.save-";
    for (int attempt = 0; attempt < 100; ++attempt) {
      *temp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
      const int fd =
          ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  // Never destroyed, and built in place, for the reasons of SystemClock():
  // threads may save while the process exits, and an unloaded library
  // leaves nothing allocated.
  alignas(SystemFiles) static unsigned char storage[sizeof(SystemFiles)];
  static SystemFiles* files = new (storage) SystemFiles;
  return *files;
}

}  // namespace platform
