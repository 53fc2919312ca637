/*
 * Exercises CopyFileToDest, which copies the files of one extension from a source folder into a
 * sub-directory of a root. It also exercises the CopyBillFiles core beneath it, through a
 * replaceable bill::FileSystem. Each test lays out files under the fixture's temporary directory
 * and calls through Copy. It then checks the returned code, the GBK text written into error_ and
 * the target's listing afterwards. Mode 0 overwrites matching files and keeps the rest of the
 * target, while mode 2 first deletes the target's plain files. FailingFileSystem wraps the real
 * file system so that one named operation on one path fails, which gives each negative code its
 * own case.
 */
#include "copy_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QnBill_API.h"
#include "bill_test_support.h"
#include "file_system.h"
#include "testing/child_process.h"
#include "testing/gbk.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Gbk;

class CopyFileToDestTest : public bill_test::BillFilesTest {
 protected:
  // Filling the buffer with 'e' lets ErrorUntouched tell whether a call wrote any text; argument
  // refusals with -1 must leave it as it is.
  CopyFileToDestTest() { std::memset(error_, 'e', sizeof error_); }

  // Passes the strings as C strings, the way a C caller would, with error_ as the 600-byte text
  // buffer.
  int Copy(int mode, const std::string& ext, const std::string& sub, const std::string& source,
           const std::string& root) {
    return CopyFileToDest(mode, ext.c_str(), sub.c_str(), source.c_str(), root.c_str(), error_);
  }
  // Any written text, even an empty one, replaces byte 0, so the two marker bytes surviving mean
  // nothing was written.
  bool ErrorUntouched() const { return error_[0] == 'e' && error_[1] == 'e'; }

  // Names of the non-hidden entries of a directory, sorted ('/' marks folders).
  std::vector<std::string> Listing(std::string_view name) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / name)) {
      names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    // directory_iterator yields no fixed order, so the names are sorted before tests compare them
    // against literal lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // A source holding bills of two extensions, a dotless file and a folder.
  void MakeSource() {
    // b.TXT checks that the extension match ignores case, c.dat must be skipped by a .txt copy,
    // plain has no dot, and sub.txt is a folder whose name matches but which is never copied.
    Write("src/a.txt", "A");
    Write("src/b.TXT", "B");
    Write("src/c.dat", "C");
    Write("src/plain", "P");
    Write("src/sub.txt/inner.txt", "I");
  }

  // Written by CopyFileToDest and prefilled with 'e' by the constructor.
  char error_[600];
};

TEST_F(CopyFileToDestTest, CopiesTheExtensionsFilesAndKeepsTheTargetsOthers) {
  MakeSource();
  // The stale a.txt must be overwritten, while keep.dat, of another extension, and the folder must
  // survive a mode-0 copy.
  Write("out/0501/a.txt", "old");
  Write("out/0501/keep.dat", "K");
  Write("out/0501/folder/x.txt", "X");
  // The copy must carry the source's modification time over to the nanosecond, as checked after
  // the call.
  SetModified(Path("src/a.txt"), 1600000000, 500000000);

  // The extension is given here with a leading dot and below without one; both forms select the
  // .txt and .TXT files.
  ASSERT_EQ(Copy(0, ".txt", "0501", Path("src"), Path("out")), 0) << error_;
  EXPECT_EQ(Listing("out/0501"),
            (std::vector<std::string>{"a.txt", "b.TXT", "folder/", "keep.dat"}));
  EXPECT_EQ(Read("out/0501/a.txt"), "A");  // overwritten
  EXPECT_EQ(Read("out/0501/folder/x.txt"), "X");
  const timespec copied = Modified(Path("out/0501/a.txt"));
  EXPECT_EQ(copied.tv_sec, 1600000000);
  EXPECT_EQ(copied.tv_nsec, 500000000);
  // The call leaves the source as the current directory.
  EXPECT_EQ(fs::current_path(), fs::path(Path("src")));
  // The source is listed again to show that nothing in it was moved or removed.
  EXPECT_EQ(Listing("src"),
            (std::vector<std::string>{"a.txt", "b.TXT", "c.dat", "plain", "sub.txt/"}));
}

TEST_F(CopyFileToDestTest, ClearModeEmptiesTheTargetsFilesButNotItsFolders) {
  MakeSource();
  Write("out/0501/old.dat", "O");
  Write("out/0501/dotless", "D");
  Write("out/0501/folder/x.dat", "X");

  // Mode 2 deletes old.dat and dotless, files the copy would not bring, but leaves folders and
  // their contents alone.
  ASSERT_EQ(Copy(2, "txt", "0501", Path("src"), Path("out")), 0) << error_;
  EXPECT_EQ(Listing("out/0501"), (std::vector<std::string>{"a.txt", "b.TXT", "folder/"}));
  EXPECT_EQ(Read("out/0501/folder/x.dat"), "X");
  EXPECT_EQ(fs::current_path(), fs::path(Path("src")));
}

TEST_F(CopyFileToDestTest, EmptyExtensionTakesNamesWithoutADot) {
  MakeSource();
  // An empty extension and a lone dot both select only dotless names: plain, and neither the
  // folder nor any dotted file.
  for (const std::string ext : {"", "."}) {
    // out is recreated each round so that the listing shows only this round's copy.
    fs::remove_all(dir_ / "out");
    MakeDir("out");
    ASSERT_EQ(Copy(0, ext, "d", Path("src"), Path("out")), 0) << error_;
    EXPECT_EQ(Listing("out/d"), std::vector<std::string>{"plain"}) << ext;
  }
}

TEST_F(CopyFileToDestTest, ComposesDirectoriesAsWindowsCallersDo) {
  MakeSource();
  struct Case {
    std::string root, sub, source, made;
  };
  // Each case mixes '\\' and '/' ends on root, sub and source, and all must yield the same target;
  // an empty sub copies straight into the root.
  const std::vector<Case> cases = {
      {Path("out") + "\\", "0501", Path("src"), "out/0501"},
      {Path("out"), "0502/", Path("src") + "/", "out/0502"},
      {Path("out") + "/", "0503\\", Path("src") + "\\", "out/0503"},
      {Path("out"), "", Path("src"), "out"},
  };
  // 06 is made beforehand because only the last level of a sub-directory is created.
  MakeDir("out/06");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + "|" + c.sub + "|" + c.source);
    ASSERT_EQ(Copy(0, "dat", c.sub, c.source, c.root), 0) << error_;
    EXPECT_EQ(Read(c.made + "/c.dat"), "C");
  }
  // A '\' inside a sub-directory separates too; only the last level is made.
  ASSERT_EQ(Copy(0, "dat", "06\\07", Path("src"), Path("out")), 0) << error_;
  EXPECT_EQ(Read("out/06/07/c.dat"), "C");

  // The composed target in a text: no doubled separator, trailing one dropped.
  for (const std::string sub : {"0501", "0501/", "0501\\"}) {
    // The root 'missing' does not exist, so the call fails with -2, and its text shows the target
    // as composed: the root, one '/', and the sub without its trailing separator.
    EXPECT_EQ(Copy(0, "dat", sub, Path("src"), Path("missing") + "\\"), -2);
    EXPECT_STREQ(error_, Gbk("创建目标目录<" + Path("missing") + "/0501>失败").c_str());
  }
}

TEST_F(CopyFileToDestTest, RelativeDirectoriesKeepWorkingAfterTheDirectoryChanges) {
  MakeSource();
  Write("out/0501/old.txt", "O");
  // The fixture root becomes the current directory so that the relative names resolve. The call
  // later changes into src, so out must have been resolved before that for the target to be found.
  fs::current_path(dir_.path());
  ASSERT_EQ(Copy(2, "txt", "0501", "src", "out"), 0) << error_;
  EXPECT_EQ(Listing("out/0501"), (std::vector<std::string>{"a.txt", "b.TXT"}));
  EXPECT_EQ(fs::current_path(), fs::path(Path("src")));
}

TEST_F(CopyFileToDestTest, ClearModeKeepsTheTargetWhenTheSourceHasNothingToCopy) {
  // The source holds only a .dat file, so a .txt copy has nothing to copy. Mode 2 then returns -9
  // without clearing the target, and mode 0 returns -9 too.
  Write("src/only.dat", "D");
  Write("out/0501/bill.txt", "keep");
  EXPECT_EQ(Copy(2, "txt", "0501", Path("src"), Path("out")), -9);
  EXPECT_STREQ(error_, Gbk("复制源文件失败").c_str());
  EXPECT_EQ(Read("out/0501/bill.txt"), "keep");
  EXPECT_EQ(fs::current_path(), fs::path(Path("src")));

  EXPECT_EQ(Copy(0, "txt", "0501", Path("src"), Path("out")), -9);
  EXPECT_STREQ(error_, Gbk("复制源文件失败").c_str());
}

TEST_F(CopyFileToDestTest, RefusesTheSourceAsItsOwnTargetWithoutTouchingAFile) {
  Write("bills/0501/a.txt", "A");
  Write("bills/0501/b.txt", "B");
  // With the target named directly as the source, mode 2 returns -9 and neither bill is deleted.
  EXPECT_EQ(Copy(2, "txt", "0501", Path("bills/0501"), Path("bills")), -9);
  EXPECT_STREQ(error_, Gbk("复制源文件失败").c_str());
  // Named through '.' and a trailing '/', the same folder reaches the file copies, and the first
  // copy onto itself fails with -8. The text shows the source path as given and the target path as
  // composed.
  EXPECT_EQ(Copy(0, "txt", "0501", Path("bills/./0501/"), Path("bills")), -8);
  EXPECT_STREQ(error_, Gbk("复制源文件<" + Path("bills/./0501/a.txt") + ">到到目标文件<" +
                           Path("bills/0501/a.txt") + ">时出错")
                           .c_str());
  EXPECT_EQ(Read("bills/0501/a.txt"), "A");
  EXPECT_EQ(Read("bills/0501/b.txt"), "B");
}

TEST_F(CopyFileToDestTest, AFailedCopyLeavesNoPartialFile) {
  Write("src/a.txt", "new A");
  Write("src/c.txt", "new C");
  // A dangling link named b.txt matches the extension but cannot be read, so its copy fails.
  fs::create_symlink(dir_ / "nowhere", dir_ / "src/b.txt");  // cannot be read
  Write("out/b.txt", "old B");
  // a.txt is copied and c.txt is not, so the run stops at the first failed file, and the old b.txt
  // is left whole.
  EXPECT_EQ(Copy(0, "txt", "", Path("src"), Path("out")), -8);
  EXPECT_STREQ(error_, Gbk("复制源文件<" + Path("src/b.txt") + ">到到目标文件<" +
                           Path("out/b.txt") + ">时出错")
                           .c_str());
  EXPECT_EQ(Read("out/a.txt"), "new A");
  EXPECT_EQ(Read("out/b.txt"), "old B");
  EXPECT_FALSE(Exists("out/c.txt"));
  // Every entry of out is gathered, so a temporary file left over from the failed copy would show
  // up here.
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    all.push_back(entry.path().filename().string());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"a.txt", "b.txt"}));  // no temporary left

  // A folder of the target in the way of a file fails the same way.
  Write("src2/x.txt", "X");
  // A folder named x.txt in the target, where a file must go, also ends the copy with -8.
  MakeDir("out2/x.txt");
  EXPECT_EQ(Copy(0, "txt", "", Path("src2"), Path("out2")), -8);
}

TEST_F(CopyFileToDestTest, ACopyOntoALinkChangesItsFileAndAFullDiskKeepsTheOldBill) {
  Write("src/a.txt", "new A");
  Write("kept/a.txt", "old A");
  MakeDir("out");
  // The link is relative to out, so it resolves to kept/a.txt.
  fs::create_symlink("../kept/a.txt", dir_ / "out/a.txt");
  // Copying onto a link writes through it: the link stays, and the file it points to takes the new
  // content.
  ASSERT_EQ(Copy(0, "txt", "", Path("src"), Path("out")), 0) << error_;
  EXPECT_TRUE(fs::is_symlink(dir_ / "out/a.txt"));
  EXPECT_EQ(Read("kept/a.txt"), "new A");

  // A file-size limit, with SIGXFSZ at its default that would end the host.
  Write("src/a.txt", std::string(200000, 'a'));
  // The 200000-byte source exceeds the 100000-byte limit set in the child, which keeps the limit
  // and any SIGXFSZ out of the test process. The child's output is the code the copy returned.
  const auto child = testing_support::RunInChild([&] {
    rlimit small{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return std::to_string(Copy(0, "txt", "", Path("src"), Path("out")));
  });
  // The copy must fail with -8 instead of being killed, and kept/a.txt must keep the previous bill
  // with no leftover file beside it.
  EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
  EXPECT_EQ(child.output, "-8");
  EXPECT_EQ(Read("kept/a.txt"), "new A");
  EXPECT_EQ(Listing("kept"), (std::vector<std::string>{"a.txt"}));
}

// A named pipe has no end to copy: the copy fails at once instead of waiting
// for a writer.
TEST_F(CopyFileToDestTest, APipeAmongTheBillsFailsItsCopyWithoutWaiting) {
  // The pipe, b.txt, matches the extension alongside a regular a.txt.
  Write("src/a.txt", "A");
  MakeDir("out");
  ASSERT_EQ(::mkfifo(Path("src/b.txt").c_str(), 0600), 0);
  EXPECT_EQ(Copy(0, "txt", "", Path("src"), Path("out")), -8);
  EXPECT_STREQ(error_, Gbk("复制源文件<" + Path("src/b.txt") + ">到到目标文件<" +
                           Path("out/b.txt") + ">时出错")
                           .c_str());
  // Only a.txt reaches out, and no file is left behind for the pipe.
  EXPECT_EQ(Listing("out"), (std::vector<std::string>{"a.txt"}));
}

TEST_F(CopyFileToDestTest, ReportsMissingDirectories) {
  MakeSource();
  MakeDir("out");
  // Only the last level of sub is created, so a/b fails when a is absent.
  EXPECT_EQ(Copy(0, "txt", "a/b", Path("src"), Path("out")), -2);  // one level only
  EXPECT_STREQ(error_, Gbk("创建目标目录<" + Path("out") + "/a/b>失败").c_str());
  Write("file", "F");
  // A root that is a plain file fails the same way.
  EXPECT_EQ(Copy(0, "txt", "", Path("src"), Path("file")), -2);

  // A missing source gives -3, but only after the target directory has been created.
  EXPECT_EQ(Copy(0, "txt", "0501", Path("nosrc"), Path("out")), -3);
  EXPECT_STREQ(error_, Gbk("源文件目录不存在").c_str());
  EXPECT_TRUE(Exists("out/0501"));  // the target is made before the source is looked at
  EXPECT_EQ(Copy(0, "txt", "0501", Path("file"), Path("out")), -3);
  // An empty source is refused with -3 rather than taken as the current directory.
  EXPECT_EQ(Copy(0, "txt", "0501", "", Path("out")), -3);
  EXPECT_EQ(Copy(2, "txt", "", Path("src"), ""), -2);  // never the current directory
}

TEST_F(CopyFileToDestTest, RefusesUnsafeOrOverlongArgumentsWithoutText) {
  MakeSource();
  Write("out/victim/keep.txt", "K");
  const std::string victim = Path("out/victim");
  struct Case {
    std::string ext, sub, source, root;
  };
  // Each case climbs out of the root with '..', roots the sub absolutely or at a drive, carries a
  // wildcard, puts a separator or '..' in the extension, or makes a path too long. All must return
  // -1 in mode 2 without text and without touching victim.
  const std::vector<Case> cases = {
      {"txt", "../victim", Path("src"), Path("out/x")},
      {"txt", "a/../../victim", Path("src"), Path("out/x")},
      {"txt", "..\\victim", Path("src"), Path("out/x")},
      {"txt", victim, Path("src"), Path("out")},
      {"txt", "\\victim", Path("src"), Path("out")},
      {"txt", "C:\\victim", Path("src"), Path("out")},
      {"txt", "vic*", Path("src"), Path("out")},
      {"*", "victim", Path("src"), Path("out")},
      {"t?t", "victim", Path("src"), Path("out")},
      {"../txt", "victim", Path("src"), Path("out")},
      {"..", "victim", Path("src"), Path("out")},
      {"\\txt", "victim", Path("src"), Path("out")},
      {"txt", "victim", Path("src"), Path("out") + "/" + std::string(255, 'r')},
      {"txt", "victim", Path("src") + "/" + std::string(260, 's'), Path("out")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext + "|" + c.sub);
    EXPECT_EQ(Copy(2, c.ext, c.sub, c.source, c.root), -1);
    EXPECT_TRUE(ErrorUntouched());
  }
  EXPECT_EQ(Read("out/victim/keep.txt"), "K");

  // A file whose composed path would pass 259 bytes is refused before any
  // file of the target is deleted.
  const std::string root = Path("o");
  // sub is sized from the root's length so that appending the source file's name to the target
  // makes the composed path too long.
  const std::string sub(258 - root.size() - 7, 'd');  // target path of 258 bytes
  Write("long/" + std::string(4, 'n') + ".txt", "N");
  Write("o/" + sub + "/keep", "K");
  // keep surviving a mode-2 call shows that the length refusal comes before the clearing step.
  EXPECT_EQ(Copy(2, "txt", sub, Path("long"), root), -1);
  EXPECT_EQ(Read("o/" + sub + "/keep"), "K");

  const char* ok = "txt";
  char* error = error_;
  // Each of the five pointers is null in turn, including the text buffer; each call gives -1 and
  // writes no text.
  EXPECT_EQ(CopyFileToDest(0, nullptr, ok, ok, ok, error), -1);
  EXPECT_EQ(CopyFileToDest(0, ok, nullptr, ok, ok, error), -1);
  EXPECT_EQ(CopyFileToDest(0, ok, ok, nullptr, ok, error), -1);
  EXPECT_EQ(CopyFileToDest(0, ok, ok, ok, nullptr, error), -1);
  EXPECT_EQ(CopyFileToDest(0, ok, ok, ok, ok, nullptr), -1);
  EXPECT_TRUE(ErrorUntouched());
}

// The real file system with one operation made to fail, for the failures a
// privileged test user cannot provoke through permissions.
class FailingFileSystem final : public bill::FileSystem {
 public:
  using Rule = std::function<bool(std::string_view op, const std::string& path)>;
  // fails receives the operation name and the path; returning true makes that call fail without
  // reaching the real file system.
  explicit FailingFileSystem(Rule fails) : fails_(std::move(fails)) {}

  bill::Lookup Stat(const std::string& p, bill::FileInfo* i) override {
    // A failing stat reports kFailed rather than a missing path.
    return fails_("stat", p) ? bill::Lookup::kFailed : real_.Stat(p, i);
  }
  bool MakeDirectory(const std::string& p) override {
    return !fails_("mkdir", p) && real_.MakeDirectory(p);
  }
  bool ChangeDirectory(const std::string& p) override {
    return !fails_("chdir", p) && real_.ChangeDirectory(p);
  }
  // No rule is consulted here, so the current directory is always read for real.
  bool CurrentDirectory(std::string* p) override { return real_.CurrentDirectory(p); }
  bool ListDirectory(const std::string& p, std::vector<bill::DirEntry>* e) override {
    return !fails_("list", p) && real_.ListDirectory(p, e);
  }
  bool RemoveFile(const std::string& p) override {
    return !fails_("remove", p) && real_.RemoveFile(p);
  }
  bool CopyFile(const std::string& from, const std::string& to) override {
    // The rule is matched against the destination path only.
    return !fails_("copy", to) && real_.CopyFile(from, to);
  }
  std::unique_ptr<bill::ReadableFile> OpenForReading(const std::string& p) override {
    return fails_("open", p) ? nullptr : real_.OpenForReading(p);
  }

 private:
  Rule fails_;
  // Every call the rule lets through is forwarded to the process-wide real file system.
  bill::FileSystem& real_ = bill::RealFileSystem();
};

TEST_F(CopyFileToDestTest, ReportsEachFailingStepWithItsText) {
  struct Case {
    std::string op, path_end;
    int code;
    std::string text;
    std::vector<std::string> target_after;
  };
  const std::string src = Path("src"), root = Path("out"), out = Path("out/0501");
  // Each case fails one step of a mode-2 run of the two .txt files into out/0501, which starts
  // with a.dat and b.dat. target_after shows the order of steps: a failed remove of b.dat leaves
  // only b.dat, and a failed chdir into src leaves an already emptied target. A failed copy of
  // b.txt leaves a.txt alone.
  const std::vector<Case> cases = {
      {"chdir", "/out/0501", -4, "切换当前工作目录为" + out + "时出错", {"a.dat", "b.dat"}},
      {"list", "/out/0501", -6, "清空目标目录失败", {"a.dat", "b.dat"}},
      {"remove", "/out/0501/b.dat", -5, "删除目标文件<" + out + "/b.dat>失败", {"b.dat"}},
      {"chdir", "/src", -7, "切换当前工作目录为" + src + "时出错", {}},
      {"copy",
       "/out/0501/b.txt",
       -8,
       "复制源文件<" + src + "/b.txt>到到目标文件<" + out + "/b.txt>时出错",
       {"a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op + " " + c.path_end);
    // The target and source are rebuilt for each case so that earlier runs cannot affect the
    // listing.
    fs::remove_all(dir_ / "out");
    Write("out/0501/a.dat", "A");
    Write("out/0501/b.dat", "B");
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    // The rule matches on a path suffix because the paths it sees are absolute under the temporary
    // directory.
    FailingFileSystem failing([&](std::string_view op, const std::string& path) {
      return op == c.op && path.ends_with(c.path_end);
    });
    std::string text;
    // The fields follow CopyFileToDest's argument order: mode, extension, sub, source and root.
    const bill::CopyRequest request{2, "txt", "0501", src, root};
    // CopyBillFiles returns its text in a std::string, which is compared against the GBK form of
    // the expected message.
    EXPECT_EQ(bill::CopyBillFiles(failing, request, &text), c.code);
    EXPECT_EQ(text, Gbk(c.text));
    EXPECT_EQ(Listing("out/0501"), c.target_after);
  }
}

}  // namespace
