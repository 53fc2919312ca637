// Takes a fuzz input apart: single bytes and pieces with a one-byte length in
// front. Past the end every byte is 0 and every piece empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class InputCursor {
 public:
  InputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A piece of up to 255 bytes, its length first.
  std::string Piece() {
    // The length byte is taken before what is left is counted.
    const size_t wanted = Byte();
    const size_t length = std::min(wanted, size_ - pos_);
    std::string piece(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return piece;
  }
  // Eight bytes as the bits of a double, first byte lowest.
  double Double() {
    uint64_t bits = 0;
    for (int shift = 0; shift < 64; shift += 8) bits |= uint64_t{Byte()} << shift;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Everything not taken yet.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
