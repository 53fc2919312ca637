// Reading, replacing and copying whole files over any FileSystem. Nothing
// here touches the operating system, so a test's file system sees every
// byte these ask for.
#include <algorithm>
#include <atomic>

#include "platform/file_system.h"

namespace platform {
namespace {

// Null until SetFileSystem stores one, and CurrentFileSystem then falls back to SystemFileSystem.
// It is atomic so that a store and a load on different threads do not race.
std::atomic<FileSystem*> g_file_system{nullptr};

constexpr size_t kChunk = 64 * 1024;

// Reads until `bytes` holds `wanted` bytes or the file ends. False on a
// read error.
bool ReadUpTo(ReadableFile& file, uint64_t wanted, std::string* bytes, FileError* error) {
  while (bytes->size() < wanted) {
    const size_t old_size = bytes->size();
    // Each read asks for at most kChunk bytes. With 0 held and 200000 wanted, room is 65536; with
    // 199990 held, room is 10.
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kChunk, wanted - old_size));
    bytes->resize(old_size + room);
    const ptrdiff_t n = file.Read(bytes->data() + old_size, room, error);
    if (n < 0) {
      // On a read error the bytes read before it stay, and the unfilled room is dropped.
      bytes->resize(old_size);
      return false;
    }
    // A short read shrinks the string to what arrived; 0 means end of file and ends the loop.
    bytes->resize(old_size + static_cast<size_t>(n));
    if (n == 0) break;
  }
  return true;
}

FileError TooLarge(const std::string& path, uint64_t max_size) {
  return FileError{path, "File too large (over " + std::to_string(max_size) + " bytes)", 0};
}

}  // namespace

std::string FileError::Message() const { return path + ": " + cause; }

FileSystem& CurrentFileSystem() {
  FileSystem* chosen = g_file_system.load();
  return chosen != nullptr ? *chosen : SystemFileSystem();
}

void SetFileSystem(FileSystem* file_system) { g_file_system.store(file_system); }

WholeFileResult ReadWholeFile(FileSystem& files, const std::string& path,
                              const WholeFileRequest& request, std::string* bytes,
                              FileError* error) {
  bytes->clear();
  std::unique_ptr<ReadableFile> file = files.OpenForReading(path, error);
  if (!file) return WholeFileResult::kFailed;
  if (request.header_ok) {
    // The header is read first, so a refused file costs only header_size bytes. A file shorter
    // than that hands header_ok whatever it has.
    if (!ReadUpTo(*file, request.header_size, bytes, error)) {
      bytes->clear();
      return WholeFileResult::kFailed;
    }
    // On refusal, bytes keeps the header that was read, unlike the failure paths, which clear it.
    if (!request.header_ok(*bytes)) return WholeFileResult::kHeaderRefused;
  }
  // The size known at open is checked before the body is read, so an oversized file is refused
  // without reading past its header.
  if (file->Facts().size > request.max_size) {
    bytes->clear();
    *error = TooLarge(path, request.max_size);
    return WholeFileResult::kFailed;
  }
  bytes->reserve(static_cast<size_t>(file->Facts().size));
  // One byte past the limit tells a file that grew since it was opened.
  if (!ReadUpTo(*file, request.max_size + 1, bytes, error)) {
    bytes->clear();
    return WholeFileResult::kFailed;
  }
  // More than max_size bytes arrived, so the file grew past the limit after its size was checked.
  if (bytes->size() > request.max_size) {
    bytes->clear();
    *error = TooLarge(path, request.max_size);
    return WholeFileResult::kFailed;
  }
  return WholeFileResult::kRead;
}

bool ReplaceFile(FileSystem& files, const std::string& path, std::string_view bytes,
                 FileError* error) {
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace(path, {}, error);
  // Commit is reached only when the replacement opened and Append took every byte.
  return replacement && replacement->Append(bytes.data(), bytes.size(), error) &&
         replacement->Commit(error);
}

bool CopyFile(FileSystem& files, const std::string& from, const std::string& to,
              FileError* error) {
  std::unique_ptr<ReadableFile> source = files.OpenForReading(from, error);
  if (!source) return false;
  ReplaceOptions options;
  options.mode = source->Facts().mode;
  options.accessed = source->Facts().accessed;
  options.modified = source->Facts().modified;
  // The mode and the access and modification times come from the source's facts, so the copy keeps
  // them.
  std::unique_ptr<FileReplacement> target = files.BeginReplace(to, options, error);
  if (!target) return false;
  std::string buffer(kChunk, '\0');
  for (;;) {
    const ptrdiff_t n = source->Read(buffer.data(), buffer.size(), error);
    // A read or append failure returns before Commit.
    if (n < 0) return false;
    if (n == 0) break;
    if (!target->Append(buffer.data(), static_cast<size_t>(n), error)) return false;
  }
  return target->Commit(error);
}

}  // namespace platform
