// Frames between the client and its push peer:
//   u32 body length | u8 kind | u32 tag | body      (little-endian)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace appclient {

enum class FrameKind : uint8_t { kHello = 1, kData = 2, kReply = 3 };

inline constexpr size_t kFrameHeadSize = 9;

struct Frame {
  uint8_t kind;
  uint32_t tag;
  std::string body;
};

std::string EncodeFrame(FrameKind kind, uint32_t tag, std::string_view body);

// The hello body: u16 count, then count x i32 function numbers.
std::string EncodeHello(const int32_t* function_numbers, uint16_t count);

// Collects received bytes and cuts them into frames.
class FrameReader {
 public:
  enum class Status { kFrame, kNeedMore, kTooLarge };

  void Append(const char* data, size_t size) { buffer_.append(data, size); }
  // Takes the next complete frame out of the buffer.
  Status Next(Frame* frame);

 private:
  std::string buffer_;
  size_t start_ = 0;
};

}  // namespace appclient
