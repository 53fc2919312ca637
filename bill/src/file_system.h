// The file operations the library needs, behind one interface so that tests
// can make any single operation fail (the library runs as any user, and a
// privileged user cannot be refused by permissions).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bill {

struct FileInfo {
  bool is_directory = false;
  uint64_t file_time = 0;  // last write, 100-ns intervals since 1601
  dev_t device = 0;
  ino_t inode = 0;
};

struct DirEntry {
  std::string name;
  bool is_directory = false;
};

// What looking a path up found.
enum class Lookup {
  kFound,
  kMissing,  // nothing by that name, or a folder on the way is missing
  kFailed,   // it cannot be looked at: a loop of links, a folder not to be searched
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Up to `capacity` bytes; 0 at the end of the file, -1 on a read error.
  virtual ssize_t Read(char* buffer, size_t capacity) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Looks a path up, following links; `info` is set when it is found.
  virtual Lookup Stat(const std::string& path, FileInfo* info) = 0;
  // Creates one directory level.
  virtual bool MakeDirectory(const std::string& path) = 0;
  virtual bool ChangeDirectory(const std::string& path) = 0;
  virtual bool CurrentDirectory(std::string* path) = 0;
  // Every entry but "." and "..", sorted by name.
  virtual bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Copies a file's bytes, permission bits and times onto `to` (onto the
  // file it names, when `to` is a symbolic link), replacing a file of that
  // name only once the whole copy is written.
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  // Opens a regular file for reading; null when it cannot or the path names
  // something else (a directory, a pipe, a device).
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) = 0;
};

// The machine's file system.
FileSystem& RealFileSystem();

}  // namespace bill
