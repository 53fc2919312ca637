// The test's handle on a fake card-reader maker's library
// (testing/card_readers): loads it, and so shares it with an adapter that
// loads the same file, and reaches its call log and settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class FakeVendor {
 public:
  explicit FakeVendor(const std::string& library_path);
  ~FakeVendor();
  FakeVendor(const FakeVendor&) = delete;
  FakeVendor& operator=(const FakeVendor&) = delete;

  // Forgets the log and the results; every block b holds 16 bytes of value b.
  void Reset();
  // What `call` (its name without the maker's prefix) returns from now on;
  // for init, the device handle (7 unless set). "anticoll#2" sets the result
  // of the second anticoll only.
  void SetResult(const std::string& call, long result);
  void SetCard(uint32_t serial, unsigned char size);
  // One line per call, e.g. "read 7 9" (call, handle, arguments).
  std::vector<std::string> Calls() const;

 private:
  void* library_;
  void (*reset_)();
  void (*set_result_)(const char*, long);
  const char* (*calls_)();
  void (*set_card_)(uint32_t, unsigned char);
};

}  // namespace testing_support
