#include "card.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "byte_tool.h"
#include "link.h"
#include "platform/gbk.h"

namespace terminal {
namespace {

// The log line as operators read it; converted to GBK once. None of the GBK
// bytes of the texts is a '%', so the result is still a format.
constexpr char kDebitLogFormat[] =
    "交易时间:%s  输入金额:%010ld  返回值:%ld  金额十六进制[HEX:%02X%02X%02X]\n";

const std::string& DebitLogFormatGbk() {
  static const std::string format = platform::Utf8ToGbk(kDebitLogFormat);
  return format;
}

}  // namespace

int CardTransact(int port, int command, int t1, int t2, const uint8_t* request, int count,
                 CardReply* reply) {
  if (count > 0) std::memcpy(reply->data, request, static_cast<size_t>(count));
  reply->length = count;
  const int r = TermTransact(port, 255, command, t1, t2, &reply->length, reply->data, 0, nullptr);
  if (r != 0) reply->length = 0;
  return r;
}

int FormatCardNumber(uint32_t number, char* out) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%07u", number);
  if (n < 0 || n > 7) return kBadReplyLength;
  std::memcpy(out, text, static_cast<size_t>(n) + 1);
  return 0;
}

std::string DebitLogLine(const char* time_text, const uint8_t amount[3], int result) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, DebitLogFormatGbk().c_str(), time_text,
                              static_cast<long>(Le24(amount)), static_cast<long>(result), amount[0],
                              amount[1], amount[2]);
  return std::string(line, n > 0 ? static_cast<size_t>(n) : 0);
}

void LogDebit(const uint8_t amount[3], int result) {
  // The debit has happened whatever becomes of its log line: a line that
  // cannot be made (no memory) is skipped like a log that cannot be opened.
  std::string line;
  try {
    line = DebitLogLine(ByteTool().NowText(), amount, result);
  } catch (...) {
    return;
  }
  // O_NOFOLLOW and the regular-file check keep the append inside log.txt
  // itself; O_NONBLOCK keeps a FIFO planted there from blocking the debit.
  const int fd =
      ::open("log.txt", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // One write per line, so lines of concurrent processes do not interleave.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  }
  ::close(fd);
}

}  // namespace terminal
