/*
 * Builds and parses serial frames and simulates a device that answers them. A frame is a start
 * byte, machine, code, one length byte, the data, a big-endian CRC and an end byte. Requests use
 * C0 and C1, replies use C2 and C3. TerminalDevice::Feed buffers bytes and cuts out whole frames.
 * Handle records each frame, unwraps relay hops, records parsed requests, and asks the per-command
 * handler for an answer with its delay.
 */
#include "testing/terminal_device.h"

namespace testing_support {

// This is a CRC-16 with polynomial 0x1021, processed high bit first, with no final xor. Running it
// over a frame plus its big-endian CRC therefore yields 0.
uint16_t ReferenceCrc16(std::string_view bytes) {
  uint16_t crc = 0xC78C;
  for (unsigned char c : bytes) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

namespace {

std::string Framed(uint8_t start, uint8_t machine, uint8_t code, std::string_view data,
                   uint8_t end) {
  std::string f;
  f += static_cast<char>(start);
  f += static_cast<char>(machine);
  f += static_cast<char>(code);
  // Data "AB" gives C0 m c 02 41 42, then two CRC bytes and C1, 9 bytes in all.
  f += static_cast<char>(data.size());
  f += data;
  uint16_t crc = ReferenceCrc16(f);
  f += static_cast<char>(crc >> 8);
  f += static_cast<char>(crc & 0xFF);
  f += static_cast<char>(end);
  return f;
}

}  // namespace

std::string RequestFrame(uint8_t machine, uint8_t command, std::string_view data) {
  return Framed(0xC0, machine, command, data, 0xC1);
}

std::string ReplyFrame(uint8_t machine, uint8_t status, std::string_view data) {
  return Framed(0xC2, machine, status, data, 0xC3);
}

std::string RelayFrame(uint8_t relay, uint8_t command_byte, uint8_t relay_port,
                       std::string_view frame) {
  std::string body;
  body += static_cast<char>(relay_port);
  // The whole inner frame, start and end bytes included, becomes data after the relay port byte.
  body += frame;
  return Framed(0xC0, relay, command_byte, body, 0xC1);
}

std::optional<Request> ParseRequest(std::string_view f) {
  // Seven bytes is a frame with empty data.
  if (f.size() < 7 || static_cast<uint8_t>(f[0]) != 0xC0) return std::nullopt;
  size_t n = static_cast<uint8_t>(f[3]);
  if (f.size() != n + 7 || static_cast<uint8_t>(f.back()) != 0xC1) return std::nullopt;
  // The CRC over everything before the end byte, which is n+6 bytes, must be 0.
  if (ReferenceCrc16(f.substr(0, n + 6)) != 0) return std::nullopt;
  Request r;
  r.machine = static_cast<uint8_t>(f[1]);
  r.command = static_cast<uint8_t>(f[2]);
  r.data = std::string(f.substr(4, n));
  return r;
}

std::vector<TerminalDevice::Timed> TerminalDevice::Feed(std::string_view bytes) {
  pending_ += bytes;
  std::vector<Timed> out;
  for (;;) {
    // Bytes before the next C0 are discarded; if there is no C0, the buffer is cleared.
    size_t start = pending_.find(static_cast<char>(0xC0));
    if (start == std::string::npos) {
      pending_.clear();
      break;
    }
    pending_.erase(0, start);
    if (pending_.size() < 4) break;
    size_t total = static_cast<uint8_t>(pending_[3]) + 7u;
    // An incomplete frame stays in pending_ until more bytes arrive. A complete frame is consumed
    // even if it later fails to parse.
    if (pending_.size() < total) break;
    std::string frame = pending_.substr(0, total);
    pending_.erase(0, total);
    if (auto answer = Handle(frame)) out.push_back(std::move(*answer));
  }
  return out;
}

std::optional<TerminalDevice::Timed> TerminalDevice::Handle(std::string_view frame) {
  frames_.emplace_back(frame);
  std::optional<Request> request = ParseRequest(frame);
  if (!request) return std::nullopt;
  // Eight bytes is one port byte plus the smallest frame. The recursive call records the inner
  // frame in frames_ as well.
  if (relays_.count(request->machine) && request->data.size() >= 8) {
    // A hop frame: byte 4 names the relay's line, the rest is the frame it carries.
    return Handle(std::string_view(request->data).substr(1));
  }
  requests_.push_back(*request);
  if (request->machine == 0) return std::nullopt;  // broadcast: nobody answers
  // A relay answers the commands sent to itself (switching pass-through).
  const bool to_relay = relays_.count(request->machine) > 0;
  // Machine 255 is answered whatever this device's number is.
  if (request->machine != 255 && request->machine != machine_ && !to_relay) return std::nullopt;
  Answer answer;
  auto it = handlers_.find(request->command);
  // With no handler for the command, a default-constructed Answer is used.
  if (it != handlers_.end()) answer = it->second(*request);
  if (answer.silent) return std::nullopt;
  const uint8_t from = to_relay ? request->machine : machine_;
  // Raw bytes go out as they are; otherwise the reply carries answer.machine if set, else the
  // relay's or this device's number.
  std::string bytes = answer.raw
                          ? *answer.raw
                          : ReplyFrame(answer.machine.value_or(from), answer.status, answer.data);
  return Timed{answer.delay_ms, std::move(bytes)};
}

}  // namespace testing_support
