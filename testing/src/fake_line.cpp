/*
 * A scripted serial line on a simulated clock: bytes written are fed to an optional device and
 * responder, and their answers are queued as timed chunks that reads hand back once the clock
 * reaches their time. Writes also model wire time from the baud rate and bits per byte, and the
 * waiting calls move the clock forward instead of sleeping.
 */
#include "testing/fake_line.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

void FakeLine::Schedule(int64_t delay_ms, std::string_view bytes) {
  Chunk chunk{clock_.MonotonicMs() + delay_ms, std::string(bytes)};
  // upper_bound places a chunk after any chunks due at the same time, so answers with equal times
  // come out in the order they were scheduled.
  auto pos = std::upper_bound(incoming_.begin(), incoming_.end(), chunk.at_ms,
                              [](int64_t at, const Chunk& c) { return at < c.at_ms; });
  incoming_.insert(pos, std::move(chunk));
}

size_t FakeLine::pending() const {
  size_t n = 0;
  for (const Chunk& c : incoming_) n += c.bytes.size();
  return n;
}

bool FakeLine::Write(const uint8_t* data, size_t count, int64_t) {
  if (fail_writes_ || closed_) return false;
  std::string_view bytes(reinterpret_cast<const char*>(data), count);
  written_ += bytes;
  const int64_t now = clock_.MonotonicMs();
  last_write_ms_ = now;
  if (wire_baud_ > 0) {
    const int64_t bits = static_cast<int64_t>(count) * wire_bits_ * 1000;
    // Wire time rounds up: 10 bytes at 10 bits each and 9600 baud give 100000 / 9600, which rounds
    // up to 11 ms, counted from the later of now and the end of earlier output.
    wire_free_at_ms_ = std::max(wire_free_at_ms_, now) + (bits + wire_baud_ - 1) / wire_baud_;
  }
  // Answers start once the bytes have reached the device.
  const int64_t on_wire_ms = std::max<int64_t>(wire_free_at_ms_ - now, 0);
  if (device_) {
    for (auto& answer : device_->Feed(bytes)) Schedule(on_wire_ms + answer.delay_ms, answer.bytes);
  }
  if (responder_) {
    for (auto& answer : responder_(bytes)) Schedule(on_wire_ms + answer.delay_ms, answer.bytes);
  }
  return true;
}

ptrdiff_t FakeLine::ReadAvailable(uint8_t* buf, size_t max) {
  ++reads_;
  if (fail_reads_ || closed_) return -1;
  const int64_t now = clock_.MonotonicMs();
  size_t got = 0;
  while (got < max && !incoming_.empty() && incoming_.front().at_ms <= now) {
    Chunk& c = incoming_.front();
    size_t take = std::min(max - got, c.bytes.size());
    std::memcpy(buf + got, c.bytes.data(), take);
    got += take;
    c.bytes.erase(0, take);
    if (c.bytes.empty()) incoming_.pop_front();
  }
  return static_cast<ptrdiff_t>(got);
}

void FakeLine::WaitReadable(int64_t max_ms) {
  if (max_ms <= 0) return;
  const int64_t now = clock_.MonotonicMs();
  int64_t step = max_ms;
  // Jumps the clock straight to the next chunk's time, or by max_ms when nothing is queued or the
  // next chunk is further away.
  if (!incoming_.empty()) step = std::clamp<int64_t>(incoming_.front().at_ms - now, 0, max_ms);
  clock_.AdvanceMs(step);
}

bool FakeLine::DrainTx(int64_t budget_ms) {
  if (closed_) return false;
  const int64_t left = wire_free_at_ms_ - clock_.MonotonicMs();
  if (left > budget_ms) {
    clock_.AdvanceMs(budget_ms);
    return false;
  }
  if (left > 0) clock_.AdvanceMs(left);
  return true;
}

void FakeLine::Purge(unsigned flags) {
  purges_.push_back(flags);
  // Only bytes that have already arrived are in the driver's queue.
  if (flags & (platform::kPurgeRxAbort | platform::kPurgeRxClear)) {
    const int64_t now = clock_.MonotonicMs();
    while (!incoming_.empty() && incoming_.front().at_ms <= now) incoming_.pop_front();
  }
}

}  // namespace testing_support
