// Takes a fuzz input apart: single bytes and pieces with a one-byte length in
// front. Past the end every byte is 0 and every piece empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class InputCursor {
 public:
  InputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A piece of up to 255 bytes, its length first.
  std::string Piece() {
    const size_t length = std::min<size_t>(Byte(), size_ - pos_);
    std::string piece(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return piece;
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
