// The selector's work apart from its dialog: where the choice file lies,
// which reader libraries there are to choose from, and the test load of the
// chosen one.
//
// The reader libraries are the ones in the program's own folder; the choice
// file "CardDll.ini" lies beside the program, or one level up when the
// program sits in a folder named "dll" (in any case). Only a library name
// from the list is ever loaded, and only from that folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dllprobe {

// Results of the OK button.
enum ProbeResult : int {
  kProbeOk = 0,
  kNoProgramPath = -1,      // the program's own path cannot be taken
  kCannotLoad = 1001,       // the library cannot be loaded (or is not a listed one)
  kNoVersionExport = 1002,  // it has no PLX_GetDllVersion
  kVersionFailed = 1003,    // PLX_GetDllVersion returned non-zero
  kNoIniFile = 1004,        // "CardDll.ini" does not exist
  kIniNotWritten = 1005,    // "CardDll.ini" cannot be written
};

inline constexpr char kIniFileName[] = "CardDll.ini";
inline constexpr char kIniSection[] = "LOADLIBRARY";
inline constexpr char kIniKey[] = "DLL1";

// The path of the running program; empty when it cannot be taken.
std::string OwnProgramPath();

// The choice file for a program at program_path, or nothing when the path
// has no folder.
std::optional<std::filesystem::path> IniPathFor(std::string_view program_path);

// The folder of a program at program_path ("" when it has none).
std::filesystem::path ProgramFolder(std::string_view program_path);

// The entries of the library list: an empty first entry, the "QN_*.so" files
// of the folder in name order, then "pollex411dxq.so" when it is there.
std::vector<std::string> ListReaderLibraries(const std::filesystem::path& folder);

class CReaderLibLoader {
 public:
  explicit CReaderLibLoader(std::string program_path);
  CReaderLibLoader(const CReaderLibLoader&) = delete;
  CReaderLibLoader& operator=(const CReaderLibLoader&) = delete;

  // Finds the choice file's path. 0 or kNoProgramPath.
  int FindIniFile();

  // Records library_name as the choice (when the choice file exists and the
  // name is the empty entry or a listed library), then loads the library and
  // asks it for its version and description. A library whose
  // PLX_GetDllVersion fails stays loaded; any other is let go again.
  int LoadAndQuery(const std::string& library_name);

  const std::filesystem::path& ini_path() const { return ini_path_; }
  const std::filesystem::path& library_folder() const { return library_folder_; }
  // What the recorded library reported, GBK as the library gave it, at most
  // 19 and 79 bytes; empty when its test failed.
  const std::string& version() const { return version_; }
  const std::string& description() const { return description_; }
  // Why the choice file could not be written ("path: cause"), after
  // kIniNotWritten.
  const std::string& ini_error() const { return ini_error_; }

 private:
  std::string program_path_;
  std::filesystem::path library_folder_;
  std::filesystem::path ini_path_;
  std::string chosen_;
  std::string version_;
  std::string description_;
  std::string ini_error_;
};

}  // namespace dllprobe
