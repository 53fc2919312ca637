// The request data of one device command, then, after Run, its reply data:
// the buffer every command family builds its payload in.
#pragma once

#include <cstdint>
#include <cstring>

#include "link.h"

namespace terminal {

class CommandExchange {
 public:
  CommandExchange& Put(const unsigned char* bytes, int count) {
    if (count > 0) std::memcpy(data_ + length_, bytes, static_cast<size_t>(count));
    length_ += count;
    return *this;
  }
  CommandExchange& PutByte(int value) {
    data_[length_++] = static_cast<uint8_t>(value);
    return *this;
  }
  // 0xFF when the value is 0, else 0x00: the terminals' switch byte.
  CommandExchange& PutSwitch(int value) { return PutByte(value == 0 ? 0xFF : 0x00); }

  int Run(int port, int machine, int command, int t1, int t2, int hops,
          const unsigned char* route) {
    return TermTransact(port, machine, command, t1, t2, &length_, data_, hops, route);
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  int length() const { return length_; }

  // Copies the whole reply data to `dst`.
  void CopyTo(unsigned char* dst) const {
    if (length_ > 0) std::memcpy(dst, data_, static_cast<size_t>(length_));
  }
  // Reply bytes 0 .. count-1 as received (zeros where the reply is shorter).
  void CopyPrefix(void* dst, size_t count) const { std::memcpy(dst, data_, count); }
  // Copies the reply data to `dst` when the device answered with status 0.
  int CopyOnSuccess(int result, unsigned char* dst) const {
    if (result == 0) CopyTo(dst);
    return result;
  }

 private:
  uint8_t data_[256] = {};
  int length_ = 0;
};

}  // namespace terminal
