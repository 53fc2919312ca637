#include "modem.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "link.h"
#include "link_state.h"
#include "ports.h"

namespace terminal {
namespace {

constexpr std::string_view kReset = "ATZ\r";
constexpr std::string_view kDialPrefix = "ATDT";
// Line feed before carriage return, as the modems on the sites are used to.
constexpr std::string_view kDialSuffix = "\n\r";
constexpr std::string_view kConnect = "CONN";
constexpr std::string_view kEscape = "+++";
constexpr std::string_view kHangUp = "ATH0\r";

int WriteText(platform::SerialLine& line, int baud, std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // As every write of the library: done once the bytes have left the line.
  const int64_t budget = WriteBudgetMs(text.size(), baud, kComCharBits);
  return line.Write(bytes, text.size(), budget) && line.DrainTx(budget) ? 0 : kWriteFailed;
}

// Whether the time limit of a wait is checked after a byte is looked at (a
// byte that came in time still counts) or before.
enum class TimeCheck { kAfterByte, kBeforeByte };

// Reads one byte at a time until `wanted` arrives. 0, kReadFailed or
// kStartTimeout once more than `limit_ms` have passed.
int AwaitByte(platform::SerialLine& line, platform::Clock& clock, uint8_t wanted, int64_t limit_ms,
              TimeCheck check) {
  const int64_t start = clock.MonotonicMs();
  for (;;) {
    uint8_t byte = 0;
    const ptrdiff_t n = line.ReadAvailable(&byte, 1);
    if (n < 0) return kReadFailed;
    const int64_t elapsed = clock.MonotonicMs() - start;
    if (check == TimeCheck::kBeforeByte && elapsed > limit_ms) return kStartTimeout;
    if (n == 1 && byte == wanted) return 0;
    if (elapsed > limit_ms) return kStartTimeout;
    if (n == 0) line.WaitReadable(limit_ms - elapsed + 1);
  }
}

// The rest of an answer after its 'C'. A single read right after the 'C'
// often comes before "ONN" has crossed the line, which would turn a connect
// into a failure; so the read goes on until three more bytes are in or a
// short time has passed, taking whatever else has arrived too.
int ReadAnswerTail(platform::SerialLine& line, platform::Clock& clock, std::string* answer) {
  const int64_t start = clock.MonotonicMs();
  uint8_t tail[kAnswerTailMax];
  size_t got = 0;
  while (got < kConnect.size() - 1) {
    const ptrdiff_t n = line.ReadAvailable(tail + got, sizeof tail - got);
    if (n < 0) return kReadFailed;
    got += static_cast<size_t>(n);
    const int64_t elapsed = clock.MonotonicMs() - start;
    if (elapsed > kAnswerTailTimeoutMs) break;
    if (n == 0) line.WaitReadable(kAnswerTailTimeoutMs - elapsed + 1);
  }
  answer->append(reinterpret_cast<const char*>(tail), got);
  return 0;
}

}  // namespace

int ModemDial(int port, const char* number, int number_length) {
  if (number_length < 0 || (number_length > 0 && !number)) return kOutOfRange;
  // A terminator ends the number: what follows it is no dial character and
  // may lie past the end of the caller's text.
  const size_t digits = number_length > 0 ? strnlen(number, static_cast<size_t>(number_length)) : 0;
  std::lock_guard<std::mutex> serialised(PortLock(port));
  platform::SerialLine* line = ComLine(port);
  if (!line) return kWriteFailed;
  platform::Clock& clock = LinkClock();

  if (WriteText(*line, LineRate(port), kReset) != 0) return kWriteFailed;
  clock.SleepMs(kModemPauseMs);
  std::string dial(kDialPrefix);
  dial.append(number ? number : "", digits);
  dial.append(kDialSuffix);
  if (WriteText(*line, LineRate(port), dial) != 0) return kWriteFailed;

  int r = AwaitByte(*line, clock, 'C', kDialAnswerTimeoutMs, TimeCheck::kAfterByte);
  if (r != 0) return r;
  std::string answer = "C";
  r = ReadAnswerTail(*line, clock, &answer);
  if (r != 0) return r;
  return answer.starts_with(kConnect) ? 0 : kReadFailed;
}

int ModemHangUp(int port) {
  std::lock_guard<std::mutex> serialised(PortLock(port));
  platform::SerialLine* line = ComLine(port);
  if (!line) return kWriteFailed;
  platform::Clock& clock = LinkClock();

  if (WriteText(*line, LineRate(port), kEscape) != 0) return kWriteFailed;
  int r = AwaitByte(*line, clock, 'O', kCommandAnswerTimeoutMs, TimeCheck::kAfterByte);
  if (r != 0) return r;
  clock.SleepMs(kModemPauseMs);
  if (WriteText(*line, LineRate(port), kHangUp) != 0) return kWriteFailed;
  return AwaitByte(*line, clock, 'O', kCommandAnswerTimeoutMs, TimeCheck::kBeforeByte);
}

}  // namespace terminal
