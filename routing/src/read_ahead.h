// Bytes read from a connection's socket ahead of the frame being parsed.
//
// A receive asks the system for everything the socket holds (up to one
// receive's limit), not for one header or one body at a time, so a frame
// costs one system read and frames that arrive together cost one between
// them. The bytes beyond the frame in hand wait here for the next receive.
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

 private:
  uint8_t bytes_[kCapacity];
  int start_ = 0;
  std::atomic<int> size_{0};
};

}  // namespace vexa
