#include "reader_lib_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/gbk.h"
#include "profile_file.h"

namespace dllprobe {
namespace {

namespace fs = std::filesystem;

constexpr char kLibraryPrefix[] = "QN_";
constexpr char kLibrarySuffix[] = ".so";
constexpr char kSerialReaderLibrary[] = "pollex411dxq.so";
// A program in a folder of this name keeps its choice file one level up.
constexpr std::string_view kDllFolderTail = "/dll";
// What PLX_GetDllVersion promises to write at most, and what we give it: a
// foreign library may write more than it promises.
constexpr size_t kVersionShown = 20;
constexpr size_t kDescriptionShown = 80;
constexpr size_t kTextRoom = 4096;

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsReaderLibraryName(std::string_view name) {
  return name.size() >= std::strlen(kLibraryPrefix) + std::strlen(kLibrarySuffix) &&
         name.starts_with(kLibraryPrefix) && name.ends_with(kLibrarySuffix);
}

bool IsFolderNamedDll(std::string_view folder) {
  // The separator is part of the tail, so "/mydll" is not one; a folder
  // shorter than the tail is not looked before.
  if (folder.size() < kDllFolderTail.size()) return false;
  const std::string_view end = folder.substr(folder.size() - kDllFolderTail.size());
  return std::equal(end.begin(), end.end(), kDllFolderTail.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// The text a library wrote into room, cut to shown - 1 bytes.
std::string ShownText(const char* room, size_t shown) {
  const std::string text(room, strnlen(room, kTextRoom));
  std::string cut(shown, '\0');
  cut.resize(platform::CopyGbkBounded(cut.data(), shown, text));
  return cut;
}

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};
using LoadedLibrary = std::unique_ptr<void, LibraryCloser>;

}  // namespace

std::string OwnProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::optional<fs::path> IniPathFor(std::string_view program_path) {
  const size_t cut = program_path.rfind('/');
  if (cut == std::string_view::npos) return std::nullopt;
  std::string_view folder = program_path.substr(0, cut);
  if (IsFolderNamedDll(folder)) folder.remove_suffix(kDllFolderTail.size());
  return fs::path(std::string(folder) + "/" + kIniFileName);
}

fs::path ProgramFolder(std::string_view program_path) {
  const size_t cut = program_path.rfind('/');
  if (cut == std::string_view::npos) return {};
  return fs::path(std::string(program_path.substr(0, cut == 0 ? 1 : cut)));
}

std::vector<std::string> ListReaderLibraries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsReaderLibraryName(name) && IsRegularFile(it->path())) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), std::string());
  if (IsRegularFile(folder / kSerialReaderLibrary)) names.push_back(kSerialReaderLibrary);
  return names;
}

CReaderLibLoader::CReaderLibLoader(std::string program_path)
    : program_path_(std::move(program_path)), library_folder_(ProgramFolder(program_path_)) {}

int CReaderLibLoader::FindIniFile() {
  const std::optional<fs::path> ini = IniPathFor(program_path_);
  if (!ini) return kNoProgramPath;
  ini_path_ = *ini;
  return kProbeOk;
}

int CReaderLibLoader::LoadAndQuery(const std::string& library_name) {
  if (!IsRegularFile(ini_path_)) return kNoIniFile;
  // Only the empty entry or a library of the list is recorded: a typed path
  // or any other text would send the host loading whatever it names.
  const std::vector<std::string> listed = ListReaderLibraries(library_folder_);
  if (std::find(listed.begin(), listed.end(), library_name) == listed.end()) return kCannotLoad;
  chosen_ = library_name;
  ini_error_.clear();
  if (!WriteProfileString(ini_path_, kIniSection, kIniKey, chosen_, &ini_error_)) {
    return kIniNotWritten;
  }
  // The texts describe the recorded library; until its test succeeds there
  // is nothing to show for it.
  version_.clear();
  description_.clear();
  if (chosen_.empty()) return kCannotLoad;

  LoadedLibrary library(dlopen((library_folder_ / chosen_).c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) return kCannotLoad;
  using GetDllVersion = int (*)(char*, char*);
  auto get_version = reinterpret_cast<GetDllVersion>(dlsym(library.get(), "PLX_GetDllVersion"));
  if (!get_version) return kNoVersionExport;
  auto version = std::make_unique<char[]>(kTextRoom);
  auto description = std::make_unique<char[]>(kTextRoom);
  if (get_version(version.get(), description.get()) != 0) {
    library.release();  // a library whose query failed stays loaded until the program ends
    return kVersionFailed;
  }
  version_ = ShownText(version.get(), kVersionShown);
  description_ = ShownText(description.get(), kDescriptionShown);
  return kProbeOk;
}

}  // namespace dllprobe
