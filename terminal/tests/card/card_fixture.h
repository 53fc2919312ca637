// The card reader alone on a fake line: machine 255, answering from a
// script per command.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "testing/temp_dir.h"

class CardTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    device_.set_machine(255);
  }

  // The reader answers `command` with these answers in turn, the last one
  // again for any further request.
  void Script(uint8_t command, std::vector<testing_support::Answer> answers) {
    auto queue = std::make_shared<std::vector<testing_support::Answer>>(std::move(answers));
    auto next = std::make_shared<size_t>(0);
    device_.On(command, [queue, next](const testing_support::Request&) {
      const size_t i = std::min(*next, queue->size() - 1);
      ++*next;
      return (*queue)[i];
    });
  }

  static testing_support::Answer Status(uint8_t status, std::string data = "") {
    testing_support::Answer a;
    a.status = status;
    a.data = std::move(data);
    return a;
  }
  static testing_support::Answer Silence() {
    testing_support::Answer a;
    a.silent = true;
    return a;
  }

  // Requests the reader saw.
  size_t RequestCount() const { return device_.requests().size(); }
  const testing_support::Request& LastRequest() const { return device_.requests().back(); }
};

// Runs a test inside a temporary working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};
