// The selector's choice logic, on real files in a temporary folder laid out
// as an installation: <root>/dll holds the program and the reader libraries,
// <root> the choice file.
#include "reader_lib_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profile_file.h"
#include "testing/gbk.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dllprobe::CReaderLibLoader;
using testing_support::Gbk;
using testing_support::TempDir;

// IniPathFor puts the choice file in the parent of the program's folder when that folder's whole
// name is dll, in any letter case, and beside the program otherwise; /app/mydll/dllprobe keeps
// /app/mydll/CardDll.ini because mydll is not the whole name.
TEST(ChoiceFile, LiesBesideTheProgramOrAboveItsDllFolder) {
  struct Case {
    const char* program;
    const char* ini;
  };
  const Case cases[] = {
      {"/app/dll/dllprobe", "/app/CardDll.ini"},
      {"/app/DLL/dllprobe", "/app/CardDll.ini"},
      {"/app/Dll/dllprobe", "/app/CardDll.ini"},
      {"/app/dllprobe", "/app/CardDll.ini"},
      {"/app/mydll/dllprobe", "/app/mydll/CardDll.ini"},  // "dll" must be the whole name
      {"/app/dll.d/dllprobe", "/app/dll.d/CardDll.ini"},
      {"/dll/dllprobe", "/CardDll.ini"},
      {"/dllprobe", "/CardDll.ini"},
      {"dl/x", "dl/CardDll.ini"},  // shorter than "/dll": nothing before the start is read
      {"dll/x", "dll/CardDll.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dllprobe::IniPathFor(c.program), fs::path(c.ini)) << c.program;
  }
  // A path with no folder part, and the empty path, have no choice file at all.
  EXPECT_EQ(dllprobe::IniPathFor("dllprobe"), std::nullopt);
  EXPECT_EQ(dllprobe::IniPathFor(""), std::nullopt);

  // A loader whose program path has no folder reports kNoProgramPath from FindIniFile instead of
  // picking a location.
  CReaderLibLoader no_folder("dllprobe");
  EXPECT_EQ(no_folder.FindIniFile(), dllprobe::kNoProgramPath);
  // The running test binary's own path is expected to be found.
  EXPECT_FALSE(dllprobe::OwnProgramPath().empty());
}

// WithProfileString changes only the one key. Other sections, other keys, comments and the file's
// line endings survive. Section and key names match in any letter case, and the spaces around a
// key line's name are not part of it.
TEST(ChoiceFile, SettingTheChoiceKeepsTheRestOfTheFile) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // In the third case the new key goes after the section's last key, before the blank line ahead
  // of [Next]; in the fourth, the unterminated last line gets its newline before the new section.
  const Case cases[] = {
      {"empty file", "", "[LOADLIBRARY]\nDLL1=QN_D8.so\n"},
      {"key replaced, names in any case",
       "; readers\r\n[Other]\r\nDLL1=keep\r\n[loadlibrary]\r\n dll1 = old.so\r\nDLL2=x\r\n",
       "; readers\r\n[Other]\r\nDLL1=keep\r\n[loadlibrary]\r\nDLL1=QN_D8.so\r\nDLL2=x\r\n"},
      {"key added at the end of its section", "[LOADLIBRARY]\nDLL2=x\n\n[Next]\na=b\n",
       "[LOADLIBRARY]\nDLL2=x\nDLL1=QN_D8.so\n\n[Next]\na=b\n"},
      {"section added", "[Next]\na=b", "[Next]\na=b\n[LOADLIBRARY]\nDLL1=QN_D8.so\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dllprobe::WithProfileString(c.before, "LOADLIBRARY", "DLL1", "QN_D8.so"), c.after)
        << c.name;
  }
}

// Each test gets a fresh temporary installation; the loader's program path is <root>/dll/dllprobe,
// so its choice file is <root>/CardDll.ini.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dll_folder_);
    program_ = (dll_folder_ / "dllprobe").string();
  }
  // Puts a built library into the installation under `name`.
  void Install(const char* built, const std::string& name) {
    fs::copy_file(built, dll_folder_ / name, fs::copy_options::overwrite_existing);
  }
  fs::path WriteIni(const std::string& text) { return root_.WriteFile("CardDll.ini", text); }
  std::string Ini() { return TempDir::ReadFile(root_ / "CardDll.ini"); }
  // Each probe first checks that the choice file's location was found, then loads the named
  // library and queries its texts.
  int Probe(const std::string& name) {
    EXPECT_EQ(loader_.FindIniFile(), 0);
    return loader_.LoadAndQuery(name);
  }

  // root_ must stay declared before dll_folder_ and loader_: members are initialized in
  // declaration order, and both are built from root_.
  TempDir root_;
  fs::path dll_folder_ = root_ / "dll";
  std::string program_;
  CReaderLibLoader loader_{(root_ / "dll" / "dllprobe").string()};
};

// Only regular files named QN_*.so, with that exact case and suffix, or pollex411dxq.so are
// listed, in byte order so the upper-case names come first, after the empty entry; other.so, the
// .bak copy, qn_lower.so and the folder are left out.
TEST_F(ProbeTest, ListsTheReaderLibrariesUnderAnEmptyEntry) {
  for (const char* name : {"pollex411dxq.so", "QN_MH.so", "QN_D8.so", "QN_A.so", "other.so",
                           "QN_D8.so.bak", "qn_lower.so"}) {
    root_.WriteFile(std::string("dll/") + name, "x");
  }
  fs::create_directories(dll_folder_ / "QN_folder.so");
  EXPECT_EQ(dllprobe::ListReaderLibraries(dll_folder_),
            (std::vector<std::string>{"", "QN_A.so", "QN_D8.so", "QN_MH.so", "pollex411dxq.so"}));
  // A missing folder still yields the empty entry alone.
  EXPECT_EQ(dllprobe::ListReaderLibraries(root_ / "missing"), std::vector<std::string>{""});
}

// The location is found, yet with no choice file the probe stops with kNoIniFile and creates the
// file in neither folder.
TEST_F(ProbeTest, WithoutAChoiceFileNothingIsWritten) {
  Install(QN_D8_PATH, "QN_D8.so");
  EXPECT_EQ(Probe("QN_D8.so"), dllprobe::kNoIniFile);
  EXPECT_FALSE(fs::exists(root_ / "CardDll.ini"));
  EXPECT_FALSE(fs::exists(dll_folder_ / "CardDll.ini"));
}

TEST_F(ProbeTest, ASuccessfulLoadRecordsTheChoiceAndReportsTheLibrary) {
  Install(QN_D8_PATH, "QN_D8.so");
  Install(SERIAL_READER_PATH, "pollex411dxq.so");
  WriteIni("[LOADLIBRARY]\nDLL1=old.so\n");
  // A mode other than the usual default shows whether the rewrite keeps the file's permissions.
  chmod((root_ / "CardDll.ini").c_str(), 0640);

  // The library is loaded, the choice is recorded in DLL1, and the library's version and
  // description are kept on the loader.
  ASSERT_EQ(Probe("QN_D8.so"), dllprobe::kProbeOk);
  EXPECT_EQ(loader_.ini_path(), root_ / "CardDll.ini");
  EXPECT_EQ(Ini(), "[LOADLIBRARY]\nDLL1=QN_D8.so\n");
  EXPECT_EQ(fs::status(root_ / "CardDll.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(loader_.version(), "v1.0.0.0");
  EXPECT_EQ(loader_.description(), Gbk("D8U读卡器动态库"));

  // A second probe replaces both the choice and the texts with those of the new library.
  ASSERT_EQ(Probe("pollex411dxq.so"), dllprobe::kProbeOk);
  EXPECT_EQ(Ini(), "[LOADLIBRARY]\nDLL1=pollex411dxq.so\n");
  EXPECT_EQ(loader_.description(), Gbk("Pollex读卡器动态库"));
  // Nothing but the choice file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 2);
}

// A failed test leaves no texts of the library tested before it, which the
// choice file no longer names.
TEST_F(ProbeTest, FailedLoads) {
  Install(QN_D8_PATH, "QN_D8.so");
  Install(NO_VERSION_PATH, "QN_NoVersion.so");
  Install(VERSION_FAILS_PATH, "QN_Fails.so");
  // A file that is not a library makes the load itself fail.
  root_.WriteFile("dll/QN_Broken.so", "not a library");
  struct Case {
    const char* name;
    int result;
  };
  const Case cases[] = {
      {"QN_Broken.so", dllprobe::kCannotLoad},
      {"QN_NoVersion.so", dllprobe::kNoVersionExport},
      {"QN_Fails.so", dllprobe::kVersionFailed},
      // The empty entry is recorded, then there is nothing to load.
      {"", dllprobe::kCannotLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty choice file and a successful QN_D8.so probe, so the failure
    // must clear texts that were set.
    WriteIni("");
    ASSERT_EQ(Probe("QN_D8.so"), dllprobe::kProbeOk);
    ASSERT_EQ(loader_.version(), "v1.0.0.0");
    EXPECT_EQ(Probe(c.name), c.result);
    // The choice is recorded before the load is tried.
    EXPECT_EQ(Ini(), std::string("[LOADLIBRARY]\nDLL1=") + c.name + "\n");
    // A failed probe empties both texts.
    EXPECT_EQ(loader_.version(), "");
    EXPECT_EQ(loader_.description(), "");
  }
  // With RTLD_NOLOAD, dlopen returns a handle only for a library that is already loaded, so this
  // checks without loading it again.
  EXPECT_NE(dlopen((dll_folder_ / "QN_Fails.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "a library whose query failed stays loaded";
}

// Only bare names that ListReaderLibraries would give are accepted. elsewhere.so is a copy of
// QN_D8.so but does not match the naming rule. Relative or absolute paths, names carrying a
// newline or an equals sign, and missing files are all refused.
TEST_F(ProbeTest, OnlyAListedLibraryIsRecordedOrLoaded) {
  Install(QN_D8_PATH, "QN_D8.so");
  Install(QN_D8_PATH, "elsewhere.so");
  WriteIni("");
  ASSERT_EQ(Probe("QN_D8.so"), dllprobe::kProbeOk);
  const std::string names[] = {
      "elsewhere.so",  "../dll/QN_D8.so", (dll_folder_ / "QN_D8.so").string(),
      "QN_D8.so\n[X]", "QN_D8.so=1",      "QN_Missing.so"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Probe(name), dllprobe::kCannotLoad);
    // The choice file still names the library chosen before.
    EXPECT_EQ(Ini(), "[LOADLIBRARY]\nDLL1=QN_D8.so\n");
    // The recorded library is still the one its texts describe.
    EXPECT_EQ(loader_.version(), "v1.0.0.0");
  }
}

TEST_F(ProbeTest, AChoiceThatCannotBeRecordedIsAFailure) {
  Install(QN_D8_PATH, "QN_D8.so");
  // A choice file no one may write, not even root: a link into /proc.
  fs::create_symlink("/proc/version", root_ / "CardDll.ini");
  // The write into /proc fails, so the probe reports kIniNotWritten.
  EXPECT_EQ(Probe("QN_D8.so"), dllprobe::kIniNotWritten);
  // rfind from position 0 matches only at the start, so this checks that the message begins with
  // the file's path and a colon.
  EXPECT_EQ(loader_.ini_error().rfind((root_ / "CardDll.ini").string() + ": ", 0), 0u)
      << loader_.ini_error();
}

// The choice file is a relative link into shared/. The rewrite goes through the link to its target
// and keeps the link, the CRLF endings and the 0600 mode, with no other file left beside the
// target.
TEST_F(ProbeTest, AChoiceFileThatIsALinkStaysOneAndKeepsItsMode) {
  Install(QN_D8_PATH, "QN_D8.so");
  const fs::path shared = root_.WriteFile("shared/readers.ini", "[LOADLIBRARY]\r\nDLL1=old.so\r\n");
  chmod(shared.c_str(), 0600);
  fs::create_symlink("shared/readers.ini", root_ / "CardDll.ini");
  // With umask 022 a newly created file would get 0644, so a 0600 result shows that the old mode
  // was kept; the old mask is restored right after.
  const mode_t old_mask = umask(022);
  ASSERT_EQ(Probe("QN_D8.so"), dllprobe::kProbeOk);
  umask(old_mask);
  EXPECT_TRUE(fs::is_symlink(root_ / "CardDll.ini"));
  EXPECT_EQ(TempDir::ReadFile(shared), "[LOADLIBRARY]\r\nDLL1=QN_D8.so\r\n");
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "shared"), fs::directory_iterator()), 1);
}

TEST_F(ProbeTest, AChoiceFileThatIsNoProfileIsNotWrittenAndSaysWhy) {
  Install(QN_D8_PATH, "QN_D8.so");
  // Sparse: more than any profile, yet no disk space.
  fs::resize_file(WriteIni("[LOADLIBRARY]\n"), dllprobe::kMaxProfileFileBytes + 1);
  // A file over kMaxProfileFileBytes, here 1048576 + 1 bytes, is refused before any change: the
  // error names the limit and the size stays as it was.
  EXPECT_EQ(Probe("QN_D8.so"), dllprobe::kIniNotWritten);
  EXPECT_EQ(loader_.ini_error(),
            (root_ / "CardDll.ini").string() + ": File too large (over 1048576 bytes)");
  EXPECT_EQ(fs::file_size(root_ / "CardDll.ini"), dllprobe::kMaxProfileFileBytes + 1);
}

// The test library returns texts longer than the 20- and 80-byte buffers; the version is cut to 19
// bytes, leaving room for the terminating 0.
TEST_F(ProbeTest, TextsLongerThanPromisedAreCut) {
  Install(LONG_TEXTS_PATH, "QN_Long.so");
  WriteIni("");
  ASSERT_EQ(Probe("QN_Long.so"), dllprobe::kProbeOk);
  EXPECT_EQ(loader_.version(), std::string(19, 'v'));
  // 79 bytes would end in half a character: 78 are shown.
  std::string characters;
  // Each of these characters is two bytes in GBK, so 39 of them make the 78 bytes kept.
  for (int i = 0; i < 39; ++i) characters += "动";
  EXPECT_EQ(loader_.description(), Gbk(characters));
}

}  // namespace
