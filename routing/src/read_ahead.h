// Bytes read from a connection's socket ahead of the frame being parsed.
//
// A receive asks the system for everything the socket holds (up to one
// receive's limit), not for one header or one body at a time, so a frame
// costs one system read and frames that arrive together cost one between
// them. The bytes beyond the frame in hand wait here for the next receive.
// A read that has to wait blocks in the read itself, bounded by the socket's
// receive time-out, so a wait and its read are one system call.
// Readers hold the connection's receive mutex; the byte count may be read by
// any thread (the supervision thread counts it as data not yet read).
#pragma once

#include <atomic>
#include <cstdint>

namespace vexa {

class ReadAhead {
 public:
  static constexpr int kCapacity = 8192;

  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  int size() const { return size_.load(std::memory_order_relaxed); }
  // Moves up to `count` waiting bytes into `out`; returns how many it moved.
  int Take(uint8_t* out, int count);
  // Room for the next system read, after moving what waits to the front.
  uint8_t* Room(int* room);
  // `n` bytes were read into the room.
  void Added(int n);

  // The receive time-out the socket's blocking reads run under, kept so that
  // the system is asked to change it only when a wait's length changes:
  // kNotSet before the first read, kNoLimit for none, kNoBlockingReads for a
  // socket in non-blocking mode (its reads wait with poll instead).
  static constexpr int64_t kNotSet = -2;
  static constexpr int64_t kNoLimit = -1;
  static constexpr int64_t kNoBlockingReads = -3;
  int64_t receive_timeout_ms() const { return receive_timeout_ms_; }
  void set_receive_timeout_ms(int64_t ms) { receive_timeout_ms_ = ms; }

 private:
  uint8_t bytes_[kCapacity];
  int start_ = 0;
  std::atomic<int> size_{0};
  int64_t receive_timeout_ms_ = kNotSet;
};

}  // namespace vexa
