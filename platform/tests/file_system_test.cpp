// The file seam against hostile and odd files, on real files in a temporary
// folder. Every case ends with the file that was there before byte for byte
// as it was, and nothing else left in its folder.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "testing/child_process.h"
#include "testing/counting_files.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::WholeFileRequest;
using platform::WholeFileResult;
using testing_support::TempDir;

// The CRLF line ends make the byte-for-byte check after each case notice any line-end change.
constexpr char kOld[] = "old bytes\r\nkept whole\r\n";
// At 4096 bytes it is larger than the 1024-byte file-size limit one case sets, so that write must
// fail.
const std::string kNew(4096, 'n');

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Reads `path` whole through a counting file system; the error's message,
// or "read N bytes" / "header refused".
std::string ReadThroughSeam(const std::string& path, const WholeFileRequest& request,
                            uint64_t* bytes_read) {
  // The read goes through CurrentFileSystem(). The count is taken from counting after
  // ReadWholeFile returns, while counting is still in scope.
  testing_support::CountingFiles counting;
  // Starting non-empty shows that a failed read clears bytes, which the kFailed branch checks.
  std::string bytes = "marker";
  FileError error;
  const WholeFileResult result =
      platform::ReadWholeFile(platform::CurrentFileSystem(), path, request, &bytes, &error);
  *bytes_read = counting.bytes_read();
  switch (result) {
    case WholeFileResult::kRead:
      return "read " + std::to_string(bytes.size()) + " bytes";
    case WholeFileResult::kHeaderRefused:
      // On refusal, the size tells how much header was read: 4 for a wrong signature, 2 for a
      // two-byte file.
      return "header refused after " + std::to_string(bytes.size()) + " bytes";
    case WholeFileResult::kFailed:
      EXPECT_TRUE(bytes.empty()) << path;
      break;
  }
  // The message begins with the full temporary path, which is why cases compare only its ending.
  return error.Message();
}

std::string Replace(const std::string& path, std::string_view bytes) {
  FileError error;
  if (platform::ReplaceFile(platform::CurrentFileSystem(), path, bytes, &error)) return "replaced";
  return error.Message();
}

WholeFileRequest Limit(uint64_t max_size) {
  WholeFileRequest request;
  request.max_size = max_size;
  return request;
}

WholeFileRequest WithSignature(uint64_t max_size, std::string signature) {
  WholeFileRequest request = Limit(max_size);
  request.header_size = signature.size();
  // The signature is copied into the lambda, so the request outlives the argument. A header
  // matches only when it is exactly equal, so a shorter one is refused.
  request.header_ok = [signature](std::string_view header) { return header == signature; };
  return request;
}

struct Case {
  const char* name;
  // Sets up the case in `dir` beside old.txt and runs it; what it reports.
  std::function<std::string(const TempDir& dir, uint64_t* bytes_read)> run;
  std::string expect;         // the report, ending with this
  uint64_t max_bytes_read;    // how much of any file the seam may read
  std::string old_file_text;  // old.txt afterwards
};

TEST(FileSeam, RefusesOddFilesAndKeepsTheOldFileWholeOrItsModeAndLink) {
  const Case cases[] = {
      {"directory",
       [](const TempDir& dir, uint64_t* read) {
         fs::create_directory(dir / "folder");
         // A directory is refused before any byte is read, so the allowed read count is 0.
         return ReadThroughSeam(dir / "folder", Limit(1 << 20), read);
       },
       "folder: Is a directory", 0, kOld},
      {"named pipe, refused without waiting for a writer",
       [](const TempDir& dir, uint64_t* read) {
         // Opening a FIFO for reading would normally block until a writer appears. The expected
         // report shows the seam refuses it first.
         EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         return ReadThroughSeam(dir / "pipe", Limit(1 << 20), read);
       },
       "pipe: Not a regular file", 0, kOld},
      {"endless device",
       [](const TempDir&, uint64_t* read) {
         // /dev/zero never ends, so only a refusal before reading keeps this case from running up
         // to the limit.
         return ReadThroughSeam("/dev/zero", Limit(1 << 20), read);
       },
       "/dev/zero: Not a regular file", 0, kOld},
      {"missing file",
       [](const TempDir& dir, uint64_t* read) {
         return ReadThroughSeam(dir / "none", Limit(10), read);
       },
       "none: No such file or directory", 0, kOld},
      {"over the limit, refused before reading",
       [](const TempDir& dir, uint64_t* read) {
         // 101 bytes against a limit of 100: the size check at open refuses the file, and nothing
         // is read.
         return ReadThroughSeam(dir.WriteFile("big", std::string(101, 'b')), Limit(100), read);
       },
       "big: File too large (over 100 bytes)", 0, kOld},
      {"at the limit",
       [](const TempDir& dir, uint64_t* read) {
         // Exactly 100 bytes passes, because only a size above the limit is refused. The "bb"
         // header matches the first two bytes, and the rest is read up to end of file.
         return ReadThroughSeam(dir.WriteFile("full", std::string(100, 'b')),
                                WithSignature(100, "bb"), read);
       },
       "read 100 bytes", 100, kOld},
      {"wrong header, refused after it",
       [](const TempDir& dir, uint64_t* read) {
         // The 4-byte header "XQFB" differs from "QNFB", so the remaining 1 MiB is never read. The
         // 2 MiB limit keeps the size check from refusing the file first.
         return ReadThroughSeam(dir.WriteFile("other", "XQFB" + std::string(1 << 20, 'x')),
                                WithSignature(2 << 20, "QNFB"), read);
       },
       "header refused after 4 bytes", 4, kOld},
      {"shorter than its header",
       [](const TempDir& dir, uint64_t* read) {
         // The file ends after 2 bytes, so header_ok sees "QN", which is not "QNFB".
         return ReadThroughSeam(dir.WriteFile("short", "QN"), WithSignature(100, "QNFB"), read);
       },
       "header refused after 2 bytes", 2, kOld},
      {"read-only folder",
       [](const TempDir& dir, uint64_t*) {
         ::chmod(dir.path().c_str(), 0555);
         // The work runs in a child process so the attempt leaves this process untouched, and the
         // folder's mode is put back right after the child ends.
         const auto child = testing_support::RunInChild([&] {
           testing_support::DropFilePermissionOverride();
           return Replace(dir / "old.txt", kNew);
         });
         ::chmod(dir.path().c_str(), 0700);
         EXPECT_TRUE(child.exited);
         return child.output;
       },
       "old.txt: Permission denied", 0, kOld},
      {"full file system (a file-size limit), the process lives on",
       [](const TempDir& dir, uint64_t*) {
         // With a file-size limit of 1024 bytes, the 4096-byte write fails with EFBIG, reported as
         // "File too large". The exited check shows the child returned normally rather than dying
         // from the signal.
         const auto child = testing_support::RunInChild([&] {
           // SIGXFSZ keeps its default action, which would end the child.
           rlimit small{1024, 1024};
           ::setrlimit(RLIMIT_FSIZE, &small);
           return Replace(dir / "old.txt", kNew);
         });
         EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
         return child.output;
       },
       "old.txt: File too large", 0, kOld},
      {"target that is a directory",
       [](const TempDir& dir, uint64_t*) {
         fs::create_directory(dir / "folder");
         // A directory in the target's place cannot be replaced by a file.
         return Replace(dir / "folder", kNew);
       },
       "folder: Is a directory", 0, kOld},
      {"target with mode 600 keeps it",
       [](const TempDir& dir, uint64_t*) {
         ::umask(022);
         ::chmod((dir / "old.txt").c_str(), 0600);
         // Under umask 022 a freshly made file would be 0644. Expecting 0600 shows the replacement
         // takes the old file's mode.
         const std::string report = Replace(dir / "old.txt", kNew);
         EXPECT_EQ(fs::status(dir / "old.txt").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
         return report;
       },
       "replaced", 0, kNew},
      {"new file takes the umask",
       [](const TempDir& dir, uint64_t*) {
         // 0666 masked by 027 gives 0640, the owner read/write and group read bits expected below.
         const mode_t old_mask = ::umask(027);
         const std::string report = Replace(dir / "new.txt", "n");
         ::umask(old_mask);
         EXPECT_EQ(fs::status(dir / "new.txt").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         // Removed here because new.txt is not among the names the leftover check ignores.
         fs::remove(dir / "new.txt");
         return report;
       },
       "replaced", 0, kOld},
      {"target whose name is as long as the system allows",
       [](const TempDir& dir, uint64_t*) {
         // A name of NAME_MAX bytes, the longest a single path component may be. The file is given
         // mode 0640 so that mode has to survive as well.
         const std::string longest(NAME_MAX, 'L');
         ::chmod(dir.WriteFile(longest, kOld).c_str(), 0640);
         const std::string report = Replace(dir / longest, kNew);
         EXPECT_EQ(TempDir::ReadFile(dir / longest), kNew);
         EXPECT_EQ(fs::status(dir / longest).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         // Removed here because, like new.txt, its name is not in the ignored list.
         fs::remove(dir / longest);
         return report;
       },
       "replaced", 0, kOld},
      {"symbolic link stays a link, its file changes",
       [](const TempDir& dir, uint64_t*) {
         fs::create_directory(dir / "links");
         // to-link points to to-old, which points to ../old.txt, so replacing through to-link must
         // change old.txt, and old.txt is expected to hold kNew afterwards.
         fs::create_symlink("../old.txt", dir / "links" / "to-old");
         fs::create_symlink("to-old", dir / "links" / "to-link");
         const std::string report = Replace(dir / "links" / "to-link", kNew);
         EXPECT_TRUE(fs::is_symlink(dir / "links" / "to-link"));
         EXPECT_TRUE(fs::is_symlink(dir / "links" / "to-old"));
         // Only the two links remain in links, so nothing was written beside them during the
         // replace.
         EXPECT_EQ(NamesIn(dir / "links"), (std::set<std::string>{"to-link", "to-old"}));
         return report;
       },
       "replaced", 0, kNew},
  };

  // Each case gets a fresh folder holding only old.txt, so one case cannot affect the next.
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile("old.txt", kOld);
    const std::set<std::string> before = NamesIn(dir.path());
    uint64_t bytes_read = 0;
    const std::string report = c.run(dir, &bytes_read);
    EXPECT_TRUE(report.ends_with(c.expect)) << c.name << ": " << report;
    EXPECT_LE(bytes_read, c.max_bytes_read) << c.name;
    // Cases that replace old.txt expect kNew; every other case expects kOld unchanged.
    EXPECT_EQ(TempDir::ReadFile(dir / "old.txt"), c.old_file_text) << c.name;
    // Nothing left but what the case made itself.
    std::set<std::string> after = NamesIn(dir.path());
    // These are the names cases create on purpose; new.txt and the long name are removed by their
    // own cases.
    for (const char* made : {"folder", "pipe", "big", "full", "other", "short", "links"})
      after.erase(made);
    EXPECT_EQ(after, before) << c.name;
  }
}

TEST(FileSeam, CopyKeepsTheSourcesModeAndTimesAndAFailedWriteKeepsTheTarget) {
  TempDir dir;
  // 200000 bytes is more than one 64 KiB chunk: three full reads of 65536 and one of 3392.
  const fs::path source = dir.WriteFile("bill.txt", std::string(200000, 'b'));
  ::chmod(source.c_str(), 0640);
  // The access time is first and the modification time second. Flag 0 means the path's own file is
  // changed, following links.
  const timespec times[2] = {{1000000000, 5}, {1200000000, 700}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  FileError error;
  ASSERT_TRUE(platform::CopyFile(platform::CurrentFileSystem(), source, dir / "copy.txt", &error))
      << error.Message();
  EXPECT_EQ(TempDir::ReadFile(dir / "copy.txt"), TempDir::ReadFile(source));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "copy.txt").c_str(), &st), 0);
  // Only the permission bits are compared; the file-type bits are masked off.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 700);

  // A copy that does not fit leaves the target it would replace.
  dir.WriteFile("small.txt", "small");
  const auto child = testing_support::RunInChild([&] {
    // The 200000-byte copy cannot fit under a 100000-byte limit, so an append fails partway.
    rlimit small{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    FileError e;
    return platform::CopyFile(platform::CurrentFileSystem(), source, dir / "small.txt", &e)
               ? std::string("copied")
               : e.Message();
  });
  EXPECT_TRUE(child.exited);
  EXPECT_TRUE(child.output.ends_with("small.txt: File too large")) << child.output;
  // The failed copy never committed, so small.txt keeps its old content and no partial file is
  // left in the folder.
  EXPECT_EQ(TempDir::ReadFile(dir / "small.txt"), "small");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"bill.txt", "copy.txt", "small.txt"}));

  // Only regular files are copied.
  EXPECT_FALSE(
      platform::CopyFile(platform::CurrentFileSystem(), "/dev/zero", dir / "zero", &error));
  // A device is refused by name, before any target is begun.
  EXPECT_EQ(error.Message(), "/dev/zero: Not a regular file");
}

}  // namespace
