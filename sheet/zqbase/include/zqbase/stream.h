// Byte streams: memory and file, with little-endian helpers and a query of
// the bytes that remain, so readers of outside data can check every count
// and length before they allocate or seek.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zqbase {

enum class SeekOrigin { kBeginning, kCurrent, kEnd };

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `count` bytes; returns how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes `count` bytes; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves the position; returns the new one. Raises EStreamError for a
  // position before the beginning.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t Position() const = 0;
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::kBeginning); }
  // Bytes between the position and the end (0 when beyond it).
  int64_t Remaining() const;

  // Exactly `count` bytes, or EReadError "Stream read error".
  void ReadBuffer(void* buffer, size_t count);
  // Exactly `count` bytes, or EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, size_t count);
  // `count` bytes as a string; checks the remaining bytes first, so a huge
  // count from a corrupt stream raises EReadError instead of allocating.
  std::string ReadBytes(int64_t count);
  void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Copies `count` bytes (all from the position when count is 0 or less)
  // from `source`; returns the number copied.
  int64_t CopyFrom(Stream& source, int64_t count);

  uint8_t ReadU8();
  int16_t ReadI16();
  int32_t ReadI32();
  int64_t ReadI64();
  double ReadDouble();
  void WriteU8(uint8_t value);
  void WriteI16(int16_t value);
  void WriteI32(int32_t value);
  void WriteI64(int64_t value);
  void WriteDouble(double value);
};

// A stream over a growable byte buffer.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  int64_t Position() const override { return position_; }

  const std::string& Bytes() const { return data_; }
  void Clear();

 private:
  std::string data_;
  int64_t position_ = 0;
};

enum class FileMode { kCreate, kOpenRead, kOpenReadWrite };

// A stream over a file. Opening raises EFOpenError "Cannot open file <name>",
// creating EFCreateError "Cannot create file <name>".
class FileStream : public Stream {
 public:
  FileStream(const std::string& path, FileMode mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override;
  void SetSize(int64_t size) override;
  int64_t Position() const override;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace zqbase
