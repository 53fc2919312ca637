// The last error of each calling thread: one process-wide table of records
// keyed by thread id, guarded by one mutex. A thread's record is replaced
// whole by its next failure and removed when the thread ends, so a later
// thread that is given the same id starts without a dead thread's text.
#pragma once

#include <boost/thread/mutex.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace vexaapi {

inline constexpr size_t kTextSize = 300;  // 299 bytes of GBK text and a NUL

struct ErrorRecord {
  uint32_t thread_id;
  int32_t code;
  char text[kTextSize];
};
static_assert(sizeof(ErrorRecord) == 308);

class ErrorRegistry {
 public:
  // Stores {thread_id, code, text}, replacing the thread's record. `text` is
  // read up to its NUL or kTextSize - 1 bytes; null stores "".
  void Record(uint32_t thread_id, int32_t code, const char* text);
  // Copies the thread's text and its NUL into `out` (kTextSize bytes); false,
  // and `out` untouched, when the thread has no record.
  bool CopyText(uint32_t thread_id, char* out) const;
  std::optional<ErrorRecord> Find(uint32_t thread_id) const;
  void Erase(uint32_t thread_id);
  size_t size() const;

 private:
  mutable boost::mutex mutex_;
  std::map<uint32_t, ErrorRecord> records_;
};

// The system id of the calling thread.
uint32_t CurrentThreadId();

// The process-wide registry, alive while the library is loaded.
ErrorRegistry& Registry();

// Records a failure of the calling thread and makes sure its record is
// erased when the thread ends.
void RecordError(int32_t code, const char* text);

// VEXAGetLastError's copy for the calling thread; a null `out` is ignored.
void CopyLastErrorText(char* out);

}  // namespace vexaapi
