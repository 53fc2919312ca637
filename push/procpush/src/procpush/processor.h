// The process-wide state of the push data processor and the rules that use
// it. One mutex guards all of it: a host may set control types or restart the
// session while the receiver's processing thread judges records.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "qnProcPush.h"

namespace procpush {

class PushProcessor {
 public:
  void Init(int32_t batch);
  void InitResources();
  bool FreeResources();
  int SetControlTypes(int count, const int* types);
  int Process(const PushPack* record, PushPack* reply, int* need_reply, int* is_control,
              char* text);

 private:
  struct StaleEntry {
    int32_t push_date;
    int32_t push_number;
    std::list<int32_t>::iterator recency;  // the appid's place in recency_
  };

  bool IsControlType(uint32_t request_type) const;
  // True when the record is older than what this appid has already sent;
  // records the newer date or number otherwise.
  bool IsStale(int32_t appid, int32_t push_date, int32_t push_number);

  std::mutex mu_;
  int32_t batch_ = 0;
  // Keyed by appid: the table holds one entry per appid, found by its first
  // match, and at most PROCPUSH_MAX_STALE_APPIDS of them.
  std::unordered_map<int32_t, StaleEntry> stale_;
  std::list<int32_t> recency_;  // appids, the most recently seen first
  bool resources_ = false;
  std::array<int32_t, PROCPUSH_MAX_CONTROL_TYPES> control_types_{};
  int control_count_ = 0;
};

// The one processor of the process.
PushProcessor& Processor();

}  // namespace procpush
