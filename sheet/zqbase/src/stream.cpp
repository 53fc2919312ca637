/*
 * Carries binary streams. The Stream base builds exact-count reads and writes, byte copying and
 * fixed-width little-endian values on the virtual Read, Write, Seek, Size and Position.
 * MemoryStream keeps its bytes in a string that grows as it is written, and it may be positioned
 * past its end. FileStream wraps a stdio FILE, left unbuffered except in read-only mode, and uses
 * the POSIX fseeko, ftello and ftruncate calls for 64-bit offsets and resizing.
 */
#include "zqbase/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "zqbase/exceptions.h"
#include "zqbase/text.h"

namespace zqbase {

// Clamped at zero because a stream may be positioned past its end.
int64_t Stream::Remaining() const { return std::max<int64_t>(0, Size() - Position()); }

void Stream::ReadBuffer(void* buffer, size_t count) {
  // A short transfer is an error here, unlike the raw Read and Write, and a zero count never calls
  // them.
  if (count != 0 && Read(buffer, count) != count) {
    throw EReadError(std::string(messages::kReadError));
  }
}

void Stream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) {
    throw EWriteError(std::string(messages::kWriteError));
  }
}

std::string Stream::ReadBytes(int64_t count) {
  // Checked against Remaining before allocating, so a bad length read from the data fails without
  // building a huge string.
  if (count < 0 || count > Remaining()) throw EReadError(std::string(messages::kReadError));
  std::string bytes(static_cast<size_t>(count), '\0');
  ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

int64_t Stream::CopyFrom(Stream& source, int64_t count) {
  // A count of zero or less means everything left in the source. If the source runs short,
  // EReadError is thrown after the earlier chunks are already written.
  if (count <= 0) count = source.Remaining();
  char buffer[8192];
  int64_t left = count;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, sizeof buffer));
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

namespace {
template <typename T>
T ReadLittle(Stream& s) {
  unsigned char bytes[sizeof(T)];
  s.ReadBuffer(bytes, sizeof bytes);
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  T out;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&out, &v, 8);
  } else {
    out = static_cast<T>(v);
  }
  return out;
}

template <typename T>
void WriteLittle(Stream& s, T value) {
  uint64_t v = 0;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&v, &value, 8);
  } else {
    // Goes through the unsigned type so a negative value writes its two's-complement bytes: int16
    // -2 writes FE FF.
    v = static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
  }
  unsigned char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  s.WriteBuffer(bytes, sizeof bytes);
}
}  // namespace

uint8_t Stream::ReadU8() { return ReadLittle<uint8_t>(*this); }
int16_t Stream::ReadI16() { return ReadLittle<int16_t>(*this); }
int32_t Stream::ReadI32() { return ReadLittle<int32_t>(*this); }
int64_t Stream::ReadI64() { return ReadLittle<int64_t>(*this); }
double Stream::ReadDouble() {
  // Reads the raw IEEE bits as an integer and reinterprets them, keeping NaN payloads and signed
  // zero.
  int64_t bits = ReadLittle<int64_t>(*this);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
void Stream::WriteU8(uint8_t value) { WriteLittle<uint8_t>(*this, value); }
void Stream::WriteI16(int16_t value) { WriteLittle<int16_t>(*this, value); }
void Stream::WriteI32(int32_t value) { WriteLittle<int32_t>(*this, value); }
void Stream::WriteI64(int64_t value) { WriteLittle<int64_t>(*this, value); }
void Stream::WriteDouble(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, 8);
  WriteLittle<int64_t>(*this, bits);
}

// MemoryStream

size_t MemoryStream::Read(void* buffer, size_t count) {
  // At or past the end this returns 0, which ReadBuffer turns into EReadError.
  if (position_ >= Size()) return 0;
  size_t n = std::min<size_t>(count, static_cast<size_t>(Size() - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t MemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t end = static_cast<size_t>(position_) + count;
  if (static_cast<size_t>(position_) == data_.size()) {
    // Writing at the end, as streams mostly do: one copy, no clearing first.
    data_.append(static_cast<const char*>(buffer), count);
    position_ = static_cast<int64_t>(end);
    return count;
  }
  // A write that starts past the end resizes first, and std::string fills the gap with zero bytes.
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::kBeginning ? 0
                 : origin == SeekOrigin::kCurrent ? position_
                                                  : Size();
  // Rejects a negative result or an int64 overflow but allows any position past Size.
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) {
    throw EStreamError(std::string(messages::kReadError));
  }
  position_ = base + offset;
  return position_;
}

void MemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError(std::string(messages::kWriteError));
  data_.resize(static_cast<size_t>(size));
  // Shrinking pulls the position back to the new end.
  if (position_ > size) position_ = size;
}

void MemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

// FileStream

FileStream::FileStream(const std::string& path, FileMode mode) {
  switch (mode) {
    case FileMode::kCreate:
      file_ = std::fopen(path.c_str(), "w+b");
      if (file_ == nullptr) throw EFCreateError(Format(messages::kFCreateError, {path}));
      break;
    case FileMode::kOpenRead:
      file_ = std::fopen(path.c_str(), "rb");
      if (file_ == nullptr) throw EFOpenError(Format(messages::kFOpenError, {path}));
      // Read-only files return here and keep stdio buffering; only writable modes go unbuffered
      // below.
      return;
    case FileMode::kOpenReadWrite:
      file_ = std::fopen(path.c_str(), "r+b");
      if (file_ == nullptr) throw EFOpenError(Format(messages::kFOpenError, {path}));
      break;
  }
  // Writes go straight to the file, so a full disk fails the write that met
  // it; with a buffer it would surface only when the stream is closed, where
  // nobody can be told and the file is silently short.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileStream::~FileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

// Fewer bytes than asked means end of file or an error.
size_t FileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

size_t FileStream::Write(const void* buffer, size_t count) {
  size_t n = std::fwrite(buffer, 1, count, file_);
  return n;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::kBeginning ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) {
    throw EStreamError(std::string(messages::kReadError));
  }
  return Position();
}

int64_t FileStream::Size() const {
  // Briefly moves the file position to the end and back, so it is not const in effect, and the
  // flush makes pending writes count in the size.
  std::fflush(file_);
  off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  off_t end = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return static_cast<int64_t>(end);
}

void FileStream::SetSize(int64_t size) {
  std::fflush(file_);
  // When the file grows, POSIX ftruncate fills the new bytes with zeros.
  if (size < 0 || ftruncate(fileno(file_), static_cast<off_t>(size)) != 0) {
    throw EWriteError(std::string(messages::kWriteError));
  }
  if (Position() > size) Seek(size, SeekOrigin::kBeginning);
}

// ftello gives -1 on failure, which passes through unchanged.
int64_t FileStream::Position() const { return static_cast<int64_t>(ftello(file_)); }

}  // namespace zqbase
