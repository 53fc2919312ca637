// The table runner the command families' tests share: one row per export
// (what it sends, how long it waits, what it hands back), and the checks
// every row must pass on a fake line: its request and reply, its two time
// limits, its relay wrapping, and outputs left alone by a failing status.
// A family hands its table to CommandTableRows (tests/table/command_rows.cpp),
// which runs each check over every row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "testing/gbk.h"
#include "testing/terminal_device.h"

namespace command_table {

using Bytes = std::string;
using testing_support::Answer;
using testing_support::Hex;
using testing_support::Request;

inline const uint8_t* U(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
inline Bytes Buffer(const void* buf, size_t n) { return Bytes(static_cast<const char*>(buf), n); }
inline Bytes IntBytes(int v) { return Buffer(&v, sizeof v); }

// What outputs are filled with before a call, so that an output the export
// leaves alone can be told from one it wrote.
inline constexpr uint8_t kMarker = 0xEE;

// The bytes after every output buffer, filled with the marker: an export
// that writes into them has overrun what the header documents.
inline constexpr size_t kGuardSize = 16;
// The reply buffers (dst, buf) the header documents as 255 bytes.
inline constexpr size_t kReplyBufferSize = 255;

// Calls an export that writes into a buffer of exactly `size` bytes, its
// documented size, filled with the marker, then with `io`, and followed by
// the guard; a write into the guard fails the test. *out keeps the first
// `shown` bytes (all of them unless given).
template <typename F>
int ToBuffer(Bytes* out, size_t size, F f, const Bytes& io = "", size_t shown = SIZE_MAX) {
  std::vector<uint8_t> dst(size + kGuardSize, kMarker);
  std::copy(io.begin(), io.end(), dst.begin());
  const int r = f(dst.data());
  const Bytes guard = Buffer(dst.data() + size, kGuardSize);
  EXPECT_EQ(guard, Bytes(kGuardSize, static_cast<char>(kMarker)))
      << "written past the " << size << " bytes of the output";
  *out = Buffer(dst.data(), shown < size ? shown : size);
  return r;
}

// The same with a reply buffer of 255 bytes, of which *out keeps `shown`.
template <typename F>
int ToReplyBuffer(Bytes* out, size_t shown, F f) {
  return ToBuffer(out, kReplyBufferSize, f, "", shown);
}

// Calls an export that writes one value, which starts as `initial`.
template <typename T, typename F>
int ToValue(Bytes* out, T initial, F f) {
  T value = initial;
  const int r = f(&value);
  *out = Buffer(&value, sizeof value);
  return r;
}

// One export: `call` runs it through `hops` relays and puts what it handed
// back in *out; the device answers `reply` with status 0.
struct Row {
  const char* name;
  std::function<int(int hops, const uint8_t* route, Bytes* out)> call;
  uint8_t command;
  Bytes request;
  int t1, t2;
  Bytes reply;
  Bytes expected_out;
  int expected_result = 0;
  int machine = 9;      // the machine the request goes to
  bool relayed = true;  // whether the export takes a route
  bool inner = false;   // hop frames carry the command byte
  int after_ms = 0;     // the export's own wait after its exchange
  // Whether a failing status leaves the outputs alone (some exports hand
  // back their reply whatever the status).
  bool failure_keeps_outputs = true;
};

class CommandTableTest : public LinkTest {
 protected:
  // The device answers `command` with `data` and `status`, as the machine
  // the request was for.
  void AnswerWith(uint8_t command, Bytes data, uint8_t status = 0) {
    device_.On(command, [data, status](const Request& r) {
      Answer a = testing_support::Replying(data, status);
      a.machine = r.machine;
      return a;
    });
  }

  // What the row's outputs hold when the export never got a reply.
  Bytes Untouched(const Row& row) {
    line_->FailWrites(true);
    Bytes out;
    row.call(0, nullptr, &out);
    line_->FailWrites(false);
    return out;
  }

  void ExpectRequestsAndReplies(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      AnswerWith(row.command, row.reply);
      const size_t seen = device_.requests().size();
      Bytes out;
      ASSERT_EQ(row.call(0, nullptr, &out), row.expected_result);
      ASSERT_EQ(device_.requests().size(), seen + 1);
      const Request& sent = device_.requests().back();
      EXPECT_EQ(sent.machine, row.machine);
      EXPECT_EQ(sent.command, row.command);
      EXPECT_EQ(Hex(sent.data), Hex(row.request));
      EXPECT_EQ(Hex(out), Hex(row.expected_out));
    }
  }

  // A silent device gives -6 after t1 + 1 ms; a reply that stops after its
  // start byte gives -4 after t2 + 1 ms.
  void ExpectTimeLimits(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Bytes out;
      device_.On(row.command, [](const Request&) { return testing_support::Silent(); });
      int64_t start = clock_.MonotonicMs();
      EXPECT_EQ(row.call(0, nullptr, &out), terminal::kStartTimeout);
      EXPECT_EQ(clock_.MonotonicMs() - start, row.t1 + 1 + row.after_ms);

      AnswerRaw(row.command, "\xC2");
      start = clock_.MonotonicMs();
      EXPECT_EQ(row.call(0, nullptr, &out), terminal::kBodyTimeout);
      EXPECT_EQ(clock_.MonotonicMs() - start, row.t2 + 1 + row.after_ms);
    }
  }

  // Through relay 3 the first frame goes to the relay, carrying the command
  // byte only where the row says so; exports without a route go direct.
  void ExpectRelays(const std::vector<Row>& rows) {
    device_.AddRelay(3);
    const uint8_t route[] = {3, 1};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      AnswerWith(row.command, row.reply);
      const size_t frames = device_.frames().size();
      Bytes out;
      ASSERT_EQ(row.call(1, route, &out), row.expected_result);
      ASSERT_GT(device_.frames().size(), frames);
      const Bytes& first = device_.frames()[frames];
      EXPECT_EQ(static_cast<uint8_t>(first[1]), row.relayed ? 3 : row.machine);
      if (row.relayed) {
        EXPECT_EQ(static_cast<uint8_t>(first[2]), row.inner ? row.command : 0);
      }
    }
  }

  // A device status other than 0 comes back as it is; the outputs hold what
  // they held before the call.
  void ExpectFailingStatusLeavesOutputsAlone(const std::vector<Row>& rows, uint8_t status = 5) {
    for (const Row& row : rows) {
      if (row.expected_out.empty()) continue;
      SCOPED_TRACE(row.name);
      const Bytes untouched = Untouched(row);
      ASSERT_NE(Hex(untouched), Hex(row.expected_out)) << "the row cannot show a write";
      AnswerWith(row.command, row.reply, status);
      Bytes out;
      ASSERT_EQ(row.call(0, nullptr, &out), status);
      EXPECT_EQ(Hex(out), Hex(untouched));
    }
  }

  // Replies of the wrong length give -8 and leave the outputs alone.
  void ExpectRefusedReply(const Row& row, const Bytes& reply) {
    SCOPED_TRACE(std::string(row.name) + " answered " + Hex(reply));
    const Bytes untouched = Untouched(row);
    AnswerWith(row.command, reply);
    Bytes out;
    EXPECT_EQ(row.call(0, nullptr, &out), terminal::kBadReplyLength);
    EXPECT_EQ(Hex(out), Hex(untouched));
  }
};

// A family's table as the shared checks take it.
struct Table {
  const char* family;
  std::vector<Row> (*rows)();
};
inline void PrintTo(const Table& table, std::ostream* os) { *os << table.family; }

// The shared checks, each one test that runs every row of a family's table
// (a family instantiates them with its Table). Local time is UTC, so that
// rows that send the time are fixed.
class CommandTableRows : public CommandTableTest, public ::testing::WithParamInterface<Table> {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The test name of a table: its family's name.
std::string FamilyName(const ::testing::TestParamInfo<Table>& info);

// `rows` with the rows named in `names` marked as handing back their reply
// whatever the status.
std::vector<Row> HandingBackOnAnyStatus(std::vector<Row> rows,
                                        std::initializer_list<const char*> names);

// The row named `name`.
inline const Row& Find(const std::vector<Row>& rows, const std::string& name) {
  for (const Row& row : rows) {
    if (name == row.name) return row;
  }
  ADD_FAILURE() << "no row " << name;
  return rows.front();
}

}  // namespace command_table
