#include "copy_files.h"

#include <vector>

#include "bill_texts.h"
#include "win_path.h"

namespace bill {
namespace {

enum : int {
  kOk = 0,
  kBadArgument = -1,
  kCreateTargetFailed = -2,
  kSourceMissing = -3,
  kEnterTargetFailed = -4,
  kDeleteFailed = -5,
  kListTargetFailed = -6,
  kEnterSourceFailed = -7,
  kCopyFailed = -8,
  kNothingToCopy = -9,
};

// A name from a listing joined to its directory, as it is (a '\' in a Linux
// file name is part of the name).
std::string AppendName(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

// One directory of the call: as the caller composed it (for texts) and made
// absolute at entry, so that changing the current directory on the way does
// not move it.
struct Directory {
  std::string shown;
  std::string absolute;

  std::string ShownPath(const std::string& name) const { return AppendName(shown, name); }
  std::string AbsolutePath(const std::string& name) const { return AppendName(absolute, name); }
};

Directory Resolve(FileSystem& fs, std::string composed) {
  Directory dir{composed, composed};
  std::string cwd;
  // An empty path names nothing; it must not turn into the current directory.
  if (!composed.empty() && composed.front() != '/' && fs.CurrentDirectory(&cwd)) {
    dir.absolute = AppendName(cwd, composed);
  }
  return dir;
}

bool IsDirectory(FileSystem& fs, const std::string& path, FileInfo* info) {
  return !path.empty() && fs.Stat(path, info) == Lookup::kFound && info->is_directory;
}

// Paths of texts stay within the callers' 260-byte buffers.
bool FitsPathLimit(const Directory& dir, const std::vector<DirEntry>& entries) {
  for (const DirEntry& entry : entries) {
    if (dir.ShownPath(entry.name).size() > kMaxPathBytes) return false;
  }
  return true;
}

class BillCopier {
 public:
  BillCopier(FileSystem& fs, const CopyRequest& request, std::string* error_text)
      : fs_(fs), request_(request), error_text_(error_text) {}

  int Run() {
    if (!IsSafeNamePart(request_.extension) || !IsSafeSubDirectory(request_.sub_directory)) {
      return kBadArgument;
    }
    std::string target = ComposeTargetDirectory(request_.target_root, request_.sub_directory);
    std::string source = ComposeSourceDirectory(request_.source_directory);
    if (target.size() > kMaxPathBytes || source.size() > kMaxPathBytes) return kBadArgument;
    target_ = Resolve(fs_, std::move(target));
    source_ = Resolve(fs_, std::move(source));

    FileInfo target_info, source_info;
    if (!IsDirectory(fs_, target_.absolute, &target_info)) {
      if (target_.absolute.empty() || !fs_.MakeDirectory(target_.absolute) ||
          fs_.Stat(target_.absolute, &target_info) != Lookup::kFound) {
        return Fail(kCreateTargetFailed, BillText::kCreateTargetFailed, {target_.shown});
      }
    }
    if (!IsDirectory(fs_, source_.absolute, &source_info)) {
      return Fail(kSourceMissing, BillText::kSourceMissing);
    }
    same_directory_ =
        target_info.device == source_info.device && target_info.inode == source_info.inode;
    return request_.mode == kClearTargetMode ? ClearThenCopy() : Copy();
  }

 private:
  // The target is emptied only once the source is known to hold files to
  // copy into it, and never when it is the source itself.
  int ClearThenCopy() {
    if (!fs_.ChangeDirectory(target_.absolute)) {
      return Fail(kEnterTargetFailed, BillText::kChangeDirectoryFailed, {target_.shown});
    }
    std::vector<DirEntry> files;
    if (!ListSourceFiles(&files) || same_directory_) {
      if (!fs_.ChangeDirectory(source_.absolute)) return EnterSourceFailed();
      return Fail(kNothingToCopy, BillText::kNoSourceFile);
    }
    if (!FitsPathLimit(source_, files) || !FitsPathLimit(target_, files)) return kBadArgument;

    std::vector<DirEntry> old_files;
    if (!fs_.ListDirectory(target_.absolute, &old_files)) {
      return Fail(kListTargetFailed, BillText::kClearTargetFailed);
    }
    std::erase_if(old_files, [](const DirEntry& entry) { return entry.is_directory; });
    if (!FitsPathLimit(target_, old_files)) return kBadArgument;
    for (const DirEntry& entry : old_files) {
      if (!fs_.RemoveFile(target_.AbsolutePath(entry.name))) {
        return Fail(kDeleteFailed, BillText::kDeleteTargetFailed, {target_.ShownPath(entry.name)});
      }
    }

    if (!fs_.ChangeDirectory(source_.absolute)) return EnterSourceFailed();
    return CopyAll(files);
  }

  int Copy() {
    if (!fs_.ChangeDirectory(source_.absolute)) return EnterSourceFailed();
    std::vector<DirEntry> files;
    if (!ListSourceFiles(&files)) return Fail(kNothingToCopy, BillText::kNoSourceFile);
    if (!FitsPathLimit(source_, files) || !FitsPathLimit(target_, files)) return kBadArgument;
    if (same_directory_) {
      // Copying a file onto itself would only lose it.
      return CopyFailed(files.front());
    }
    return CopyAll(files);
  }

  int CopyAll(const std::vector<DirEntry>& files) {
    for (const DirEntry& entry : files) {
      if (!fs_.CopyFile(source_.AbsolutePath(entry.name), target_.AbsolutePath(entry.name))) {
        return CopyFailed(entry);
      }
    }
    return kOk;
  }

  // The files of the source that match the extension; false when there are
  // none or the source cannot be listed.
  bool ListSourceFiles(std::vector<DirEntry>* files) {
    if (!fs_.ListDirectory(source_.absolute, files)) return false;
    std::erase_if(*files, [this](const DirEntry& entry) {
      return entry.is_directory || !MatchesExtension(entry.name, request_.extension);
    });
    return !files->empty();
  }

  int EnterSourceFailed() {
    return Fail(kEnterSourceFailed, BillText::kChangeDirectoryFailed, {source_.shown});
  }

  int CopyFailed(const DirEntry& entry) {
    return Fail(kCopyFailed, BillText::kCopyFailed,
                {source_.ShownPath(entry.name), target_.ShownPath(entry.name)});
  }

  int Fail(int code, BillText text, std::initializer_list<std::string_view> args = {}) {
    *error_text_ = FormatBillText(text, args);
    return code;
  }

  FileSystem& fs_;
  const CopyRequest& request_;
  std::string* error_text_;
  Directory target_;
  Directory source_;
  bool same_directory_ = false;
};

}  // namespace

int CopyBillFiles(FileSystem& fs, const CopyRequest& request, std::string* error_text) {
  return BillCopier(fs, request, error_text).Run();
}

}  // namespace bill
