/*
 * Encodes and decodes the frame format described in wire.h. Integers are written byte by byte,
 * lowest first, so the bytes do not depend on the machine's byte order. FrameReader keeps received
 * bytes in one string with a read offset, handing frames out of it and compacting it when it
 * empties or the consumed part grows large.
 */
#include "appclient/wire.h"

#include "vexaappdll.h"

namespace appclient {
namespace {

void PutU32(std::string* out, uint32_t value) {
  // Example: 0x01020304 goes out as bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} | uint32_t{u[1]} << 8 | uint32_t{u[2]} << 16 | uint32_t{u[3]} << 24;
}

}  // namespace

std::string EncodeFrame(FrameKind kind, uint32_t tag, std::string_view body) {
  std::string out;
  out.reserve(kFrameHeadSize + body.size());
  PutU32(&out, static_cast<uint32_t>(body.size()));
  out.push_back(static_cast<char>(kind));
  PutU32(&out, tag);
  out.append(body);
  return out;
}

std::string EncodeHello(const int32_t* function_numbers, uint16_t count) {
  std::string body;
  // The u16 count goes low byte first, e.g. 3 becomes 03 00.
  body.push_back(static_cast<char>(count & 0xFF));
  body.push_back(static_cast<char>(count >> 8));
  for (uint16_t i = 0; i < count; ++i) PutU32(&body, static_cast<uint32_t>(function_numbers[i]));
  return body;
}

FrameReader::Status FrameReader::Next(Frame* frame) {
  size_t available = buffer_.size() - start_;
  if (available < kFrameHeadSize) return Status::kNeedMore;
  const char* head = buffer_.data() + start_;
  uint32_t length = GetU32(head);
  // Checked as soon as the head arrives, so an oversized length is refused without waiting for its
  // body.
  if (length > APP_MAX_BODY) return Status::kTooLarge;
  // Example: a head whose length reads 11 needs 9 + 11 = 20 bytes available.
  if (available - kFrameHeadSize < length) return Status::kNeedMore;
  frame->kind = static_cast<uint8_t>(head[4]);
  frame->tag = GetU32(head + 5);
  frame->body.assign(head + kFrameHeadSize, length);
  start_ += kFrameHeadSize + length;
  // Frames are consumed by moving start_; the buffer is cleared once all of it is read, or its
  // used prefix erased past 64 KiB, so consumed bytes are neither kept nor shifted after every
  // frame.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return Status::kFrame;
}

}  // namespace appclient
