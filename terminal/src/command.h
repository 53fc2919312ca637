// What every command export is made of: the shared sizes of payload fields,
// one table row per command ({command byte, time-outs, flags}), the device a
// command goes to, and the buffer a request is built in and its reply read
// from. Each family keeps its rows in one table at the top of its source.
//
// No exception crosses into the host: every export's body is a
// function-try-block whose handler returns the export's failure result,
// kWriteFailed unless the export documents another (the kit's one barrier
// style, see docs/architecture.md).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "link.h"
#include "link_state.h"

namespace terminal {

// Payload fields the families share.
inline constexpr int kRegNoSize = 4;    // registration number
inline constexpr int kCardSize = 3;     // card number
inline constexpr int kVersionSize = 6;  // list version
inline constexpr int kSerialSize = 2;   // record serial number

// Machine numbers with a meaning of their own.
inline constexpr int kBroadcastMachine = 0;  // every device; nothing answers
inline constexpr int kAnyMachine = 255;      // the one device on the line

// The result of a command sent to every machine: nobody answers it, so
// anything but a link failure means it went out.
inline int SentToAll(int result) { return result < 0 ? result : 0; }

// One row of a family's command table.
struct Command {
  uint8_t code;
  int t1;  // ms for the reply's start byte
  int t2;  // ms for each later part of the reply
  LinkFlags flags = kNoFlags;
};

// The device a command goes to and the relays on the way.
struct Target {
  int port;
  int machine;
  int hops = 0;
  const unsigned char* route = nullptr;
};

// The request data of one command, then, after Run, its reply data.
class CommandExchange {
 public:
  static constexpr int kCapacity = 256;

  // Appends `count` bytes. A request that would outgrow the buffer (or a
  // missing source) is remembered and refused by Run before any I/O.
  CommandExchange& Put(const unsigned char* bytes, int count) {
    if (count <= 0) return *this;
    if (!bytes) {
      missing_ = true;
      return *this;
    }
    if (count > kCapacity - length_) {
      overflow_ = true;
      return *this;
    }
    std::memcpy(data_ + length_, bytes, static_cast<size_t>(count));
    length_ += count;
    return *this;
  }
  CommandExchange& PutByte(int value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    return Put(&byte, 1);
  }
  // 0xFF when the value is 0, else 0x00: the terminals' switch byte.
  CommandExchange& PutSwitch(int value) { return PutByte(value == 0 ? 0xFF : 0x00); }
  CommandExchange& PutBe16(uint32_t v) {
    return PutByte(static_cast<int>(v >> 8)).PutByte(static_cast<int>(v));
  }
  CommandExchange& PutBe24(uint32_t v) { return PutByte(static_cast<int>(v >> 16)).PutBe16(v); }
  CommandExchange& PutBe32(uint32_t v) { return PutByte(static_cast<int>(v >> 24)).PutBe24(v); }
  CommandExchange& PutLe24(uint32_t v) {
    return PutByte(static_cast<int>(v))
        .PutByte(static_cast<int>(v >> 8))
        .PutByte(static_cast<int>(v >> 16));
  }

  // Runs the exchange: -10 for a missing source, -1 for a request too long
  // for the frame, else TermTransact's result.
  int Run(const Target& to, const Command& c) {
    if (missing_) return kOutOfRange;
    if (overflow_) return kBadLength;
    return TermTransact(to.port, to.machine, c.code, c.t1, c.t2, &length_, data_, to.hops, to.route,
                        c.flags);
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  int length() const { return length_; }

  // Reply handling, given Run's result: the result when it is not 0;
  // otherwise the reply is checked and copied, and 0 returned.
  //
  // The whole reply into a buffer of 255 bytes.
  int ReplyTo(int result, unsigned char* dst) const {
    if (result == 0 && length_ > 0) std::memcpy(dst, data_, static_cast<size_t>(length_));
    return result;
  }
  // At most `capacity` bytes: a longer reply is refused with -8.
  int ReplyWithin(int result, void* dst, int capacity) const {
    if (result != 0) return result;
    if (length_ > capacity) return kBadReplyLength;
    if (length_ > 0) std::memcpy(dst, data_, static_cast<size_t>(length_));
    return 0;
  }
  // Exactly `size` bytes, else -8.
  int ReplyExact(int result, void* dst, int size) const {
    if (result != 0) return result;
    if (length_ != size) return kBadReplyLength;
    std::memcpy(dst, data_, static_cast<size_t>(size));
    return 0;
  }
  // Whether the reply holds at least `size` bytes: 0 or -8 (or the result).
  int ReplyAtLeast(int result, int size) const {
    if (result != 0) return result;
    return length_ < size ? kBadReplyLength : 0;
  }

 private:
  uint8_t data_[kCapacity] = {};
  int length_ = 0;
  bool overflow_ = false;
  bool missing_ = false;
};

// The request: the registration number and `count` bytes of `block`.
inline int SendRegNoBlock(const Target& to, const Command& c, const unsigned char* regNo,
                          const unsigned char* block = nullptr, int count = 0) {
  if (!regNo) return kOutOfRange;
  CommandExchange e;
  return e.Put(regNo, kRegNoSize).Put(block, count).Run(to, c);
}

// The request: `count` bytes of `block` alone.
inline int SendBlock(const Target& to, const Command& c, const unsigned char* block, int count) {
  if (!block && count > 0) return kOutOfRange;
  CommandExchange e;
  return e.Put(block, count).Run(to, c);
}

// The request: the registration number (when given); the whole reply goes
// to `dst` (255 bytes) on status 0.
inline int ReadInto(const Target& to, const Command& c, const unsigned char* regNo,
                    unsigned char* dst) {
  if (!dst) return kOutOfRange;
  CommandExchange e;
  if (regNo) e.Put(regNo, kRegNoSize);
  return e.ReplyTo(e.Run(to, c), dst);
}

// Numbers of replies, in the byte orders the devices use.
inline uint32_t Be16(const uint8_t* b) { return (uint32_t{b[0]} << 8) | b[1]; }
inline uint32_t Be24(const uint8_t* b) { return (uint32_t{b[0]} << 16) | Be16(b + 1); }
inline uint32_t Le24(const uint8_t* b) {
  return (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
}
inline uint32_t Be32(const uint8_t* b) { return (uint32_t{b[0]} << 24) | Be24(b + 1); }

}  // namespace terminal
