// A bounded FIFO of fixed-size records that readers can wait on.
//
// It keeps the rules the receiver's queues had with a lock and an item
// semaphore each and a manual-reset stop event shared by both: when full, the
// oldest records (the drop count, fewer when fewer are queued) make room; a
// blocking read takes a queued record before it looks at the stop signal, so
// records queued before a stop still come out; the stop signal stays set
// until cleared and wakes every blocked reader. A closed queue (the receiver
// is not initialised) hands out nothing and takes nothing in.
//
// A record is either kept as a copy of its bytes or, when many come from one
// source (the rows of one packet), as that source and the record's part of
// it: its bytes are then written only once, into the reader's buffer.
// Records leave only from the front, so the records added together leave in
// order and the last of them alone keeps the source alive; the others point
// at it, which spares a shared count changed by two threads for every record.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace recvpush {

enum class TakeResult { kRecord, kTimeout, kStopped, kClosed };

// Where queued records come from when they are not kept as copies.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Writes the whole record `part` (the queue's record size) to `out`. A
  // queue calls it under its lock, for the records of one source in the
  // order they were added (some may have been dropped in between).
  virtual void Write(int part, unsigned char* out) const = 0;
};

template <size_t kRecordSize>
class RecordQueue {
 public:
  using Record = std::array<unsigned char, kRecordSize>;

  // Empties the queue and opens it with `limit` records; clears the stop signal.
  void Open(uint32_t limit) {
    std::lock_guard<std::mutex> lock(mu_);
    records_.clear();
    limit_ = limit;
    drop_count_ = limit / 4 == 0 ? 1 : limit / 4;
    open_ = true;
    stopped_ = false;
  }

  // Keeps the records but takes none in and hands none out; wakes readers.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      open_ = false;
    }
    changed_.notify_all();
  }

  void SetStopped(bool stopped) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopped_ = stopped;
    }
    if (stopped) changed_.notify_all();
  }

  // Appends a copy of `record`; false (record lost) when the queue is closed.
  bool Add(const void* record) {
    if (record == nullptr) return false;
    auto copy = std::make_unique_for_overwrite<Record>();
    std::memcpy(copy->data(), record, kRecordSize);
    return Append({std::move(copy), nullptr, nullptr, 0});
  }

  // Appends records `first` to `first + count - 1` of `source`, written when
  // they are taken, as that many single adds in a row would; gives how many
  // were appended (0 when the queue is closed).
  int Add(const std::shared_ptr<const RecordSource>& source, int first, int count) {
    if (source == nullptr || count <= 0) return 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!open_) return 0;
      int last = first + count - 1;
      for (int part = first; part < last; ++part) {
        AppendLocked({nullptr, source.get(), nullptr, part});
      }
      AppendLocked({nullptr, source.get(), source, last});
    }
    changed_.notify_all();
    return count;
  }

  // Takes the oldest record into `out` without waiting; false when none.
  bool TryTake(void* out) {
    std::lock_guard<std::mutex> lock(mu_);
    return TakeLocked(out);
  }

  // Waits up to `timeout_ms` (negative: no limit) for a record or the stop signal.
  TakeResult WaitTake(void* out, int64_t timeout_ms) {
    std::unique_lock<std::mutex> lock(mu_);
    auto ready = [&] { return !open_ || !records_.empty() || stopped_; };
    ++waiters_;
    bool woken = true;
    if (timeout_ms < 0) {
      changed_.wait(lock, ready);
    } else {
      woken = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    }
    --waiters_;
    if (!woken) return TakeResult::kTimeout;
    if (!open_) return TakeResult::kClosed;
    if (TakeLocked(out)) return TakeResult::kRecord;
    return TakeResult::kStopped;
  }

  // Records queued; -1 when closed.
  int64_t Length() {
    std::lock_guard<std::mutex> lock(mu_);
    return open_ ? static_cast<int64_t>(records_.size()) : -1;
  }

  // Readers blocked in WaitTake.
  int Waiters() {
    std::lock_guard<std::mutex> lock(mu_);
    return waiters_;
  }

  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mu_);
    return open_;
  }

 private:
  struct Entry {
    std::unique_ptr<Record> copy;  // a record added whole; else:
    const RecordSource* source;
    std::shared_ptr<const RecordSource> keep;  // set in the last record from `source` only
    int part;
  };

  bool Append(Entry entry) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!open_) return false;
      AppendLocked(std::move(entry));
    }
    changed_.notify_one();
    return true;
  }

  void AppendLocked(Entry entry) {
    if (records_.size() >= limit_) {
      size_t drop = std::min(records_.size(), static_cast<size_t>(drop_count_));
      records_.erase(records_.begin(), records_.begin() + static_cast<ptrdiff_t>(drop));
    }
    records_.push_back(std::move(entry));
  }

  bool TakeLocked(void* out) {
    if (!open_ || records_.empty()) return false;
    const Entry& entry = records_.front();
    if (entry.copy) {
      std::memcpy(out, entry.copy->data(), kRecordSize);
    } else {
      entry.source->Write(entry.part, static_cast<unsigned char*>(out));
    }
    records_.pop_front();
    return true;
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Entry> records_;
  uint32_t limit_ = 0;
  uint32_t drop_count_ = 1;
  bool open_ = false;
  bool stopped_ = false;
  int waiters_ = 0;
};

}  // namespace recvpush
