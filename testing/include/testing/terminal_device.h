// The device side of the terminal frame protocol, written apart from the
// library (the CRC is computed bit by bit, not by table) so that a codec
// fault cannot hide on both sides of a test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// CRC-16, polynomial 0x1021, initial value 0xC78C, no reflection, no final XOR.
uint16_t ReferenceCrc16(std::string_view bytes);

// C0 machine command n data CRChi CRClo C1.
std::string RequestFrame(uint8_t machine, uint8_t command, std::string_view data);
// C2 machine status m data CRChi CRClo C3.
std::string ReplyFrame(uint8_t machine, uint8_t status, std::string_view data);
// The hop frame that carries `frame` through one relay.
std::string RelayFrame(uint8_t relay, uint8_t command_byte, uint8_t relay_port,
                       std::string_view frame);

struct Request {
  uint8_t machine = 0;
  uint8_t command = 0;
  std::string data;
};

// Parses one whole request frame; nullopt when its shape or CRC is wrong.
std::optional<Request> ParseRequest(std::string_view frame);

// What the device sends back for one request.
struct Answer {
  uint8_t status = 0;
  std::string data;
  int64_t delay_ms = 0;            // from the end of the request
  std::optional<uint8_t> machine;  // answer as another machine number
  std::optional<std::string> raw;  // send these bytes instead of a frame
  bool silent = false;             // send nothing
};

// An answer that never comes.
inline Answer Silent() {
  Answer a;
  a.silent = true;
  return a;
}

// A status-`status` answer carrying `data`, after `delay_ms`.
inline Answer Replying(std::string data, uint8_t status = 0, int64_t delay_ms = 0) {
  Answer a;
  a.status = status;
  a.data = std::move(data);
  a.delay_ms = delay_ms;
  return a;
}

// One line of devices behind the PC, with relays that unwrap hop frames.
// Feed it the bytes the PC writes; it answers each complete request frame.
class TerminalDevice {
 public:
  using Handler = std::function<Answer(const Request&)>;

  explicit TerminalDevice(uint8_t machine = 1) : machine_(machine) {}

  void set_machine(uint8_t machine) { machine_ = machine; }
  // Answers `command` through `handler`; commands without one answer status 0, no data.
  void On(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }
  // Treats frames addressed to `relay` as hop frames to unwrap.
  void AddRelay(uint8_t relay) { relays_.insert(relay); }

  struct Timed {
    int64_t delay_ms;
    std::string bytes;
  };
  // Consumes written bytes; returns what the line carries back.
  std::vector<Timed> Feed(std::string_view bytes);

  // Every frame seen, outermost hop first for routed requests.
  const std::vector<std::string>& frames() const { return frames_; }
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::optional<Timed> Handle(std::string_view frame);

  uint8_t machine_;
  std::map<uint8_t, Handler> handlers_;
  std::set<uint8_t> relays_;
  std::string pending_;
  std::vector<std::string> frames_;
  std::vector<Request> requests_;
};

}  // namespace testing_support
