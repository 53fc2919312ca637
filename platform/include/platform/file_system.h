// Files as the kit reads and saves them whole: sheets, menu and
// configuration files, the reader selector's choice file, bill copies.
//
// Reading opens only regular files (a directory, a named pipe or a device is
// refused before anything waits on it), and a caller states the largest file
// it accepts and may look at the first bytes before the rest is read, so a
// wrong or huge file costs a few bytes, not the machine's memory.
//
// Saving never writes into the file it replaces: a new file beside it takes
// the bytes, is synced and renamed over the old one, so a failure at any
// point leaves the old file whole. A target that is a symbolic link is
// replaced where it points; the link stays.
//
// FileSystem is the seam: the machine's own backend, or one a test puts in
// its place (to count bytes read, or to fail one call).
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why a file operation failed, for the caller's message: the path concerned
// and the cause in the system's own words ("Permission denied").
struct FileError {
  std::string path;
  std::string cause;
  int system_error = 0;  // the errno value behind the cause, 0 when none

  // "path: cause".
  std::string Message() const;
};

// What a file holds besides its bytes, as its opening found it.
struct FileFacts {
  uint64_t size = 0;
  unsigned mode = 0;  // permission bits
  timespec accessed{};
  timespec modified{};
};

// A regular file open for reading.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual const FileFacts& Facts() const = 0;
  // Up to `capacity` bytes: their number, 0 at the end of the file, or -1 on
  // failure with the cause in `error`.
  virtual ptrdiff_t Read(char* buffer, size_t capacity, FileError* error) = 0;
};

// A new version of a file, written beside it. It takes the file's place
// only through Commit; dropped before that, it leaves the file as it was and
// nothing beside it.
class FileReplacement {
 public:
  virtual ~FileReplacement() = default;
  // Writes all `size` bytes. A file-size limit met here is this call's
  // failure ("File too large"), not a signal that ends the process.
  virtual bool Append(const char* data, size_t size, FileError* error) = 0;
  // Syncs the new file, renames it over the target and syncs the folder.
  virtual bool Commit(FileError* error) = 0;
};

struct ReplaceOptions {
  // Permission bits of the new file. Unset: those of the file replaced, with
  // its owner and group where the process may give them, or for a new file
  // 0666 under the process's umask.
  std::optional<unsigned> mode;
  // Access and modification times to give the new file. Unset: now.
  std::optional<timespec> accessed;
  std::optional<timespec> modified;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading; anything else is refused without
  // waiting for it.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path,
                                                       FileError* error) = 0;
  // Starts a new version of the file at `path` (of the file a symbolic link
  // there points to). Refused when the target is there but is no regular
  // file, or the folder takes no new file.
  virtual std::unique_ptr<FileReplacement> BeginReplace(const std::string& path,
                                                        const ReplaceOptions& options,
                                                        FileError* error) = 0;
};

// The machine's files.
FileSystem& SystemFileSystem();

// The file system the kit's code uses: the machine's, unless a test set
// another. SetFileSystem(nullptr) goes back to the machine's.
FileSystem& CurrentFileSystem();
void SetFileSystem(FileSystem* file_system);

// What a caller accepts when it reads a file whole.
struct WholeFileRequest {
  // The largest file taken; a larger one is refused before it is read.
  uint64_t max_size = 0;
  // When set, the first `header_size` bytes (fewer in a shorter file) are
  // shown to `header_ok` before the rest is read; false refuses the file.
  size_t header_size = 0;
  std::function<bool(std::string_view header)> header_ok;
};

enum class WholeFileResult {
  kRead,           // `bytes` holds the file
  kHeaderRefused,  // `bytes` holds only the header the caller refused
  kFailed,         // `error` says why
};

WholeFileResult ReadWholeFile(FileSystem& files, const std::string& path,
                              const WholeFileRequest& request, std::string* bytes,
                              FileError* error);

// Replaces the file at `path` with `bytes` (mode and owner of the file
// replaced).
bool ReplaceFile(FileSystem& files, const std::string& path, std::string_view bytes,
                 FileError* error);

// Copies a regular file onto `to` with its permission bits and times,
// replacing a file of that name only once the whole copy is written.
bool CopyFile(FileSystem& files, const std::string& from, const std::string& to,
              FileError* error);

}  // namespace platform
