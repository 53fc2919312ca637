// Scenario files and packages named by paths that hold no regular file (a
// folder, a named pipe, an endless device) or too much: each is refused at
// once with "path: cause", without waiting on the pipe or reading the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "qnframework/package.h"
#include "qntesting/scenario.h"
#include "testing/temp_dir.h"

using testing_support::TempDir;

namespace {

// Runs `call` and gives its answer. When it is still running at the
// deadline it is waiting on the named pipe `fifo`: the test fails, and a
// writer opening and closing the pipe lets it go on, so the test ends.
std::string AnswerWithoutWaitingOn(const std::filesystem::path& fifo,
                                   std::function<std::string()> call) {
  auto answer = std::async(std::launch::async, std::move(call));
  if (answer.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    ADD_FAILURE() << "waited on the named pipe " << fifo;
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return answer.get();
}

struct OddPaths {
  TempDir dir;
  std::filesystem::path folder = dir / "folder";
  std::filesystem::path fifo = dir / "fifo";
  std::filesystem::path missing = dir / "missing";

  OddPaths() {
    std::filesystem::create_directory(folder);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
};

std::string ScenarioError(const std::string& path) {
  std::string error;
  EXPECT_EQ(qntesting::Scenario::LoadFile(path, error), nullptr) << path;
  return error;
}

std::string PackageError(const std::string& path) {
  qn::TPackageLoader loader;
  std::string error;
  EXPECT_EQ(loader.Load(path, error), 0) << path;
  EXPECT_TRUE(loader.Loaded().empty());
  return error;
}

}  // namespace

TEST(OddPaths, ScenarioFilesAreReadOnlyWhenRegularAndWithinTheLimit) {
  OddPaths paths;
  const std::string folder = paths.folder.string(), fifo = paths.fifo.string();
  // Checked first, and fatal: a reader that takes a folder would read the
  // endless device below without end too.
  ASSERT_EQ(ScenarioError(folder), folder + ": Is a directory");
  EXPECT_EQ(AnswerWithoutWaitingOn(paths.fifo, [&] { return ScenarioError(fifo); }),
            fifo + ": Not a regular file");
  EXPECT_EQ(ScenarioError("/dev/zero"), "/dev/zero: Not a regular file");
  EXPECT_EQ(ScenarioError(paths.missing.string()),
            paths.missing.string() + ": No such file or directory");

  // Over the limit by one byte: refused unread (the file is sparse).
  const std::filesystem::path large = paths.dir.WriteFile("large.json", "{");
  std::filesystem::resize_file(large, qntesting::kMaxScenarioFileBytes + 1);
  EXPECT_EQ(ScenarioError(large.string()), large.string() + ": File too large (over " +
                                               std::to_string(qntesting::kMaxScenarioFileBytes) +
                                               " bytes)");
  // At the limit: read, and the unclosed brace fails to parse, with the file
  // named in the message.
  std::filesystem::resize_file(large, qntesting::kMaxScenarioFileBytes);
  EXPECT_EQ(ScenarioError(large.string()).rfind(large.string() + ": scenario is not valid JSON", 0),
            0u);
}

TEST(OddPaths, PackagePathsMustNameRegularFiles) {
  OddPaths paths;
  const std::string folder = paths.folder.string(), fifo = paths.fifo.string();
  EXPECT_EQ(PackageError(folder), folder + ": Is a directory");
  EXPECT_EQ(AnswerWithoutWaitingOn(paths.fifo, [&] { return PackageError(fifo); }),
            fifo + ": Not a regular file");
  EXPECT_EQ(PackageError("/dev/zero"), "/dev/zero: Not a regular file");
  EXPECT_EQ(PackageError(paths.missing.string()),
            paths.missing.string() + ": No such file or directory");
}
