// The serial card-reader library against a scripted reader on an in-memory line
// (virtual time), and end to end through the built library on a pseudo-terminal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "card.h"
#include "platform/clock.h"
#include "pollex411dxq.h"
#include "reader_link.h"
#include "testing/fake_line.h"
#include "testing/gbk.h"
#include "testing/scoped_env.h"
#include "testing/terminal_device.h"
#include "testing/terminal_simulator.h"

namespace {

using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Gbk;
using testing_support::Hex;
using testing_support::Request;

// Hands the test's one FakeLine to every open of the port, counting opens and
// closes, so the line's record spans the connect sequence.
class SharedLine final : public platform::SerialLine {
 public:
  // Every call is passed to the test's FakeLine except Close.
  SharedLine(testing_support::FakeLine& line, int& closes) : line_(line), closes_(closes) {}
  bool Write(const uint8_t* d, size_t n, int64_t b) override { return line_.Write(d, n, b); }
  ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) override {
    return line_.ReadAvailable(buf, max);
  }
  void WaitReadable(int64_t ms) override { line_.WaitReadable(ms); }
  bool DrainTx(int64_t ms) override { return line_.DrainTx(ms); }
  void Purge(unsigned flags) override { line_.Purge(flags); }
  void SetDtr(bool on) override { line_.SetDtr(on); }
  bool Configure(int baud, platform::Parity p) override { return line_.Configure(baud, p); }
  // Close only counts, and the FakeLine stays attached, so its record and scripted device survive
  // the opens and closes of the connect sequence.
  bool Close() override {
    ++closes_;
    return true;
  }

 private:
  testing_support::FakeLine& line_;
  int& closes_;
};

// Answers built field by field (the answer type has optional members).
Answer WithData(std::string data) {
  Answer a;
  a.data = std::move(data);
  return a;
}
Answer WithStatus(uint8_t status) {
  Answer a;
  a.status = status;
  return a;
}
Answer After(int64_t delay_ms) {
  Answer a;
  a.delay_ms = delay_ms;
  return a;
}
Answer Silent() {
  Answer a;
  a.silent = true;
  return a;
}
Answer Raw(std::string raw) {
  Answer a;
  a.raw = std::move(raw);
  return a;
}

// The address the fake device answers to; the address query's reply ends with it, and Connect
// takes that last byte.
constexpr uint8_t kAddress = 5;
const std::string kReaderType = FromHex("041401");
// Four serial bytes and then a size byte of 1: the five-byte layout that MF_ReadSeriesNo accepts.
const std::string kSerialReply = FromHex("78563412") + "\x01";
const std::string kBlock = FromHex("000102030405060708090A0B0C0D0E0F");

class ReaderTest : public ::testing::Test {
 protected:
  // The reader state is process-wide, so each test installs its virtual clock and line opener
  // here, and TearDown puts the defaults back before other tests, the pseudo-terminal one
  // included, run.
  void SetUp() override {
    reader_serial::SetClock(&clock_);
    reader_serial::SetLineOpener([this](int com, int baud) {
      platform::SerialOpenResult result;
      last_com_ = com;
      last_baud_ = baud;
      // A set open_error_ fails the open with no line and without counting an open.
      if (open_error_ != platform::SerialOpenError::kNone) {
        result.error = open_error_;
        return result;
      }
      ++opens_;
      result.line = std::make_unique<SharedLine>(line_, closes_);
      return result;
    });
    device_.On(reader_serial::kCmdReaderType, [](const Request&) { return WithData(kReaderType); });
    device_.On(reader_serial::kCmdReaderAddress, [](const Request&) {
      // Connect does not use the two leading bytes; only the last byte becomes the station
      // address.
      return WithData(std::string("\x00\x07", 2) + char(kAddress));
    });
    device_.On(reader_serial::kCmdSerialNumber,
               [](const Request&) { return WithData(kSerialReply); });
    device_.On(reader_serial::kCmdReadBlock, [](const Request&) { return WithData(kBlock); });
    // Attach makes the scripted device answer whatever is written to the line.
    line_.Attach(&device_);
  }
  void TearDown() override {
    // Closing here leaves no port open for the next test.
    PLX_CloseMF280();
    reader_serial::SetLineOpener({});
    reader_serial::SetClock(nullptr);
  }

  void Connect() {
    ASSERT_EQ(PLX_ConnectMF280(3, 19200), 0);
    ASSERT_EQ(GetMFLastErr(), 0);
  }
  const Request& LastRequest() { return device_.requests().back(); }

  platform::ManualClock clock_;
  testing_support::FakeLine line_{clock_};
  testing_support::TerminalDevice device_{kAddress};
  platform::SerialOpenError open_error_ = platform::SerialOpenError::kNone;
  int opens_ = 0;
  int closes_ = 0;
  int last_com_ = -1;
  int last_baud_ = -1;
};

// Each identification query opens and closes the port on its own, and the final open stays, giving
// three opens and two closes; Connect's first CloseReaderPort finds no line, so it counts nothing.
TEST_F(ReaderTest, ConnectIdentifiesTheReaderThenAddressesItByItsOwnAddress) {
  Connect();
  EXPECT_EQ(last_com_, 3);
  EXPECT_EQ(last_baud_, 19200);
  // Two queries on their own opens, then the port stays open.
  EXPECT_EQ(opens_, 3);
  EXPECT_EQ(closes_, 2);
  EXPECT_TRUE(reader_serial::ReaderPortOpen());
  ASSERT_EQ(device_.requests().size(), 2u);
  // Both identification queries go to address 255, whatever the reader's own address is.
  EXPECT_EQ(device_.requests()[0].machine, 255);
  EXPECT_EQ(device_.requests()[0].command, 0xE4);
  EXPECT_EQ(device_.requests()[1].machine, 255);
  EXPECT_EQ(device_.requests()[1].command, 0xE1);
  EXPECT_GE(clock_.MonotonicMs(), 10);  // the pause between the queries

  unsigned char block[16] = {};
  ASSERT_EQ(PLX_ReadBlock(2, 1, block), 0);
  EXPECT_EQ(LastRequest().machine, kAddress);
  // Sector 2 and block 1 are the request's two data bytes.
  EXPECT_EQ(Hex(LastRequest().data), "0201");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), kBlock);
  ASSERT_EQ(PLX_SleepCard(), 0);
  EXPECT_EQ(LastRequest().command, 0x08);
  ASSERT_EQ(PLX_ControlBuzzer(), 0);
  EXPECT_EQ(LastRequest().command, 0x3B);
  EXPECT_EQ(LastRequest().machine, kAddress);
  // Every request starts on emptied driver queues.
  EXPECT_EQ(line_.purges().back(), platform::kPurgeTxClear | platform::kPurgeRxClear);

  // Closing counts a third close; with no line left, a command fails on its write with 0x2D.
  EXPECT_EQ(PLX_CloseMF280(), 0);
  EXPECT_EQ(closes_, 3);
  EXPECT_EQ(PLX_SleepCard(), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2D);
}

// A reader of another type fails without a frame error and stops before the address query. A short
// type reply, an empty address or address 0 fail with 0x2B. In every case opens and closes
// balance, so no port stays open.
TEST_F(ReaderTest, ConnectRefusesReadersItDoesNotServe) {
  struct Case {
    const char* name;
    uint8_t command;
    std::string data;
    int frame_error;
    size_t requests;
  };
  const Case cases[] = {
      {"other reader type", 0xE4, FromHex("0415"), 0, 1},
      {"type reply too short", 0xE4, FromHex("04"), 0x2B, 1},
      {"empty address reply", 0xE1, "", 0x2B, 2},
      {"address 0", 0xE1, std::string("\x05\x00", 2), 0x2B, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case starts its request record at zero.
    testing_support::TerminalDevice device(kAddress);
    device.On(0xE4, [](const Request&) { return WithData(kReaderType); });
    device.On(c.command, [&](const Request&) { return WithData(c.data); });
    line_.Attach(&device);
    const int closes_before = closes_;
    const int opens_before = opens_;
    EXPECT_EQ(PLX_ConnectMF280(1, 9600), -1);
    EXPECT_EQ(GetMFLastErr(), c.frame_error);
    EXPECT_FALSE(reader_serial::ReaderPortOpen());
    EXPECT_EQ(opens_ - opens_before, closes_ - closes_before);
    EXPECT_EQ(device.requests().size(), c.requests);
  }
}

// Busy and access-denied ports map to 0x30; unmapped and missing ones map to 0x28.
TEST_F(ReaderTest, ConnectReportsWhyThePortDidNotOpen) {
  const std::pair<platform::SerialOpenError, int> cases[] = {
      {platform::SerialOpenError::kNotMapped, 0x28},
      {platform::SerialOpenError::kNotFound, 0x28},
      {platform::SerialOpenError::kInUse, 0x30},
      {platform::SerialOpenError::kAccessDenied, 0x30},
  };
  for (auto [error, code] : cases) {
    open_error_ = error;
    EXPECT_EQ(PLX_ConnectMF280(1, 9600), -1);
    EXPECT_EQ(GetMFLastErr(), code);
  }
}

TEST_F(ReaderTest, LoginSendsKeyAOrKeyB) {
  Connect();
  const unsigned char key[6] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
  // Any non-zero key type selects key B, negative ones included: the second byte changes and the
  // key moves from offset 2 to offset 8.
  const std::pair<int, const char*> cases[] = {
      {0, "0702a1a2a3a4a5a6000000000000"},
      {1, "0742000000000000a1a2a3a4a5a6"},
      {2, "0742000000000000a1a2a3a4a5a6"},
      {-1, "0742000000000000a1a2a3a4a5a6"},
  };
  for (auto [key_type, expected] : cases) {
    SCOPED_TRACE(key_type);
    ASSERT_EQ(PLX_Login_With_UserKey(7, key, key_type), 0);
    EXPECT_EQ(LastRequest().command, 0x10);
    EXPECT_EQ(Hex(LastRequest().data), expected);
  }
}

TEST_F(ReaderTest, ReaderStatusFailsTheExportAndIsTheFrameError) {
  Connect();
  // A reply with status byte 4 passes every frame check, so the export fails and 4 itself becomes
  // the frame error.
  device_.On(0x10, [](const Request&) { return WithStatus(0x04); });
  const unsigned char key[6] = {};
  EXPECT_EQ(PLX_Login_With_UserKey(1, key, 0), -1);
  EXPECT_EQ(GetMFLastErr(), 4);
}

TEST_F(ReaderTest, NoCardIsAFailureWithoutAFrameError) {
  Connect();
  // An empty answer is a good frame with no data: both calls fail, the frame error stays 0, and
  // the outputs keep their values.
  device_.On(0x01, [](const Request&) { return Answer(); });
  unsigned char buf[255] = {};
  uint32_t serial = 7;
  unsigned char size = 9;
  EXPECT_EQ(MF_ReadSeriesNo(buf), -1);
  EXPECT_EQ(GetMFLastErr(), 0);
  EXPECT_EQ(PLX_RequestCardExist(&serial, &size), -1);
  EXPECT_EQ(GetMFLastErr(), 0);
  EXPECT_EQ(serial, 7u);
  EXPECT_EQ(size, 9);
}

TEST_F(ReaderTest, SerialNumberReplies) {
  Connect();
  unsigned char buf[5] = {};
  ASSERT_EQ(MF_ReadSeriesNo(buf), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), kSerialReply);
  uint32_t serial = 0;
  unsigned char size = 0;
  ASSERT_EQ(PLX_RequestCardExist(&serial, &size), 0);
  EXPECT_EQ(serial, 0x12345678u);  // the four bytes in memory order
  EXPECT_EQ(size, 1);

  // A reply longer than its layout: MF_ReadSeriesNo refuses it without
  // touching its buffer; PLX_RequestCardExist reads only its head.
  for (size_t length : {6u, 255u}) {
    // RequestCardExist copies at most eight bytes into its own buffer and uses the first five, so
    // even 255 bytes give a serial of 0x11111111.
    device_.On(0x01, [length](const Request&) { return WithData(std::string(length, '\x11')); });
    unsigned char five[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(MF_ReadSeriesNo(five), -8) << length;
    EXPECT_EQ(GetMFLastErr(), 0x2B);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(five), 5)), "eeeeeeeeee");
    EXPECT_EQ(PLX_RequestCardExist(&serial, &size), 0);
    EXPECT_EQ(serial, 0x11111111u);
  }
  // A two-byte reply is copied as it is and returned as its length; the last three bytes of the
  // buffer keep their old value.
  device_.On(0x01, [](const Request&) { return WithData(FromHex("AABB")); });
  unsigned char five[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(MF_ReadSeriesNo(five), 2);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(five), 5)), "aabbeeeeee");

  // Three bytes are fewer than the five RequestCardExist needs: a short reply that leaves serial
  // unchanged.
  device_.On(0x01, [](const Request&) { return WithData(FromHex("AABBCC")); });
  serial = 7;
  EXPECT_EQ(PLX_RequestCardExist(&serial, &size), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2B);
  EXPECT_EQ(serial, 7u);
}

TEST_F(ReaderTest, BlocksAreSixteenBytes) {
  Connect();
  // The reply repeats the 16 written bytes and adds five more; only the first 16 come back into
  // data.
  device_.On(0x2D, [](const Request& r) { return WithData(r.data.substr(2) + "extra"); });
  unsigned char data[16];
  std::memcpy(data, kBlock.data(), 16);
  ASSERT_EQ(PLX_WriteBlock(3, 2, data), 0);
  EXPECT_EQ(Hex(LastRequest().data), "0302" + Hex(kBlock));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 16), kBlock);

  // A 40-byte read reply is refused, and the caller's block is not touched.
  device_.On(0x2C, [](const Request&) { return WithData(std::string(40, 'x')); });
  unsigned char block[16] = {};
  EXPECT_EQ(PLX_ReadBlock(0, 0, block), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2B);
  EXPECT_EQ(block[0], 0);
}

TEST_F(ReaderTest, ReplyTimeLimits) {
  Connect();
  struct Case {
    const char* name;
    Answer answer;
    int result;
    int frame_error;
  };
  // A reply with status 0 and no data, fed to the line in two parts further down.
  const std::string reply = testing_support::ReplyFrame(kAddress, 0, "");
  // The start byte may arrive up to 600 ms after the request; the limit is checked after each
  // read, so a start byte at 601 ms fails with 0x2A.
  const Case cases[] = {
      {"silence", Silent(), -1, 0x2A},
      {"start at 600 ms", After(600), 0, 0},
      {"start at 601 ms", After(601), -1, 0x2A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.On(0x08, [&](const Request&) { return c.answer; });
    const int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(PLX_SleepCard(), c.result);
    // The frame error only changes on a failure.
    if (c.result != 0) {
      EXPECT_EQ(GetMFLastErr(), c.frame_error);
      // On a time-out the virtual clock has run past the 600 ms limit.
      EXPECT_GT(clock_.MonotonicMs() - start, 600);
    }
  }
  // The body has 1500 ms after the start byte.
  device_.On(0x08, [](const Request&) { return Silent(); });
  // (Scheduled 1 ms out: bytes already in the queue are purged before the request.)
  line_.Schedule(1, reply.substr(0, 1));
  // The start byte arrives at 1 ms and the body phase starts from there, so the rest at 1 + 1501
  // ms is past the 1500 ms limit, while at 1 + 1500 ms it just fits.
  line_.Schedule(1 + 1501, reply.substr(1));
  EXPECT_EQ(PLX_SleepCard(), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2A);
  line_.Schedule(1, reply.substr(0, 1));
  line_.Schedule(1 + 1500, reply.substr(1));
  EXPECT_EQ(PLX_SleepCard(), 0);
  // A time-out leaves the port open for the next command.
  EXPECT_TRUE(reader_serial::ReaderPortOpen());
}

TEST_F(ReaderTest, DamagedRepliesAndLineFailures) {
  Connect();
  std::string bad_crc = testing_support::ReplyFrame(kAddress, 0, "ab");
  // Flipping one bit of the first data byte breaks the CRC.
  bad_crc[4] ^= 0x01;
  std::string bad_end = testing_support::ReplyFrame(kAddress, 0, "ab");
  // A wrong end byte is caught only after the whole frame has been read.
  bad_end.back() = '\xC1';
  const std::pair<std::string, int> cases[] = {
      {bad_crc, 0x2E},
      {bad_end, 0x2E},
      {"\x01\xFF" + testing_support::ReplyFrame(kAddress, 0, ""), 0},  // noise before the start
      {testing_support::ReplyFrame(99, 0, ""), 0},  // another machine number is accepted
  };
  for (const auto& [raw, code] : cases) {
    SCOPED_TRACE(Hex(raw));
    device_.On(0x3B, [&](const Request&) { return Raw(raw); });
    // Resetting the frame error lets the accepted cases show that a success leaves it at 0.
    reader_serial::SetFrameError(0);
    EXPECT_EQ(PLX_ControlBuzzer(), code == 0 ? 0 : -1);
    EXPECT_EQ(GetMFLastErr(), code);
  }
  // Read failures report 0x2C and write failures report 0x2D.
  line_.FailReads(true);
  EXPECT_EQ(PLX_ControlBuzzer(), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2C);
  line_.FailReads(false);
  line_.FailWrites(true);
  EXPECT_EQ(PLX_ControlBuzzer(), -1);
  EXPECT_EQ(GetMFLastErr(), 0x2D);
}

TEST_F(ReaderTest, RequestDataLongerThanAFrameCarriesIsRefused) {
  Connect();
  // 251 data bytes, the most a frame can carry, still go out whole.
  const std::string longest(reader_serial::kMaxRequestData, 'k');
  ASSERT_EQ(reader_serial::ReaderTransact(
                0x3B, {reinterpret_cast<const uint8_t*>(longest.data()), longest.size()}),
            0);
  EXPECT_EQ(LastRequest().data, longest);
  const size_t written = line_.written().size();
  const std::string too_long(reader_serial::kMaxRequestData + 1, 'k');
  EXPECT_EQ(reader_serial::ReaderTransact(
                0x3B, {reinterpret_cast<const uint8_t*>(too_long.data()), too_long.size()}),
            -1);
  EXPECT_EQ(GetMFLastErr(), 0x26);
  // The refused request wrote nothing to the line.
  EXPECT_EQ(line_.written().size(), written);
}

// The last-error record is process-wide, and this test expects it unset on entry, so no earlier
// code in the process may call SetLastErrMsg.
TEST(ReaderLibraryText, VersionAndLastErrorRecord) {
  char version[20] = {};
  char description[80] = {};
  EXPECT_EQ(PLX_GetDllVersion(version, description), 0);
  EXPECT_STREQ(version, "v1.0.0.0");
  EXPECT_EQ(std::string(description), Gbk("Pollex读卡器动态库"));

  int code = 0;
  // The junk shows that the call overwrites the text with the empty one.
  char text[1024] = "junk";
  EXPECT_EQ(PLX_GetLastErr(&code, text), 0);
  EXPECT_EQ(code, -1);
  EXPECT_STREQ(text, "");

  // The format is filled with a GBK text and a number, and the result is stored as bytes.
  SetLastErrMsg(12, "%s %d", Gbk("打开串口").c_str(), 3);
  PLX_GetLastErr(&code, text);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(std::string(text), Gbk("打开串口") + " 3");

  const std::string long_text(3000, 'z');
  SetLastErrMsg(1, "%s", long_text.c_str());
  PLX_GetLastErr(&code, text);
  // The 3000 bytes are cut to 1023 plus the terminating 0.
  EXPECT_EQ(std::strlen(text), 1023u);
}

// The built library, end to end on a pseudo-terminal that plays the reader.
TEST(ReaderLibraryOnPty, ConnectsReadsAndCloses) {
  // The simulator plays the reader on a pseudo-terminal; here the address reply is the bare
  // address byte.
  testing_support::TerminalSimulator sim;
  sim.device().set_machine(kAddress);
  sim.device().On(0xE4, [](const Request&) { return WithData(kReaderType); });
  sim.device().On(0xE1, [](const Request&) { return WithData(std::string(1, kAddress)); });
  sim.device().On(0x2C, [](const Request&) { return WithData(kBlock); });
  sim.Start();
  // PLX_COM_MAP maps COM 4 to the simulator's slave side, which the library opens as its tty.
  testing_support::ScopedEnv map("PLX_COM_MAP", "4=" + sim.slave_path());

  // The built library is loaded, and its exports are found by name with dlsym.
  void* lib = dlopen(READER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto connect = reinterpret_cast<int (*)(int, int)>(dlsym(lib, "PLX_ConnectMF280"));
  auto read_block =
      reinterpret_cast<int (*)(int, int, unsigned char*)>(dlsym(lib, "PLX_ReadBlock"));
  auto close = reinterpret_cast<int (*)()>(dlsym(lib, "PLX_CloseMF280"));
  auto last_error = reinterpret_cast<int (*)()>(dlsym(lib, "GetMFLastErr"));
  ASSERT_TRUE(connect && read_block && close && last_error);

  EXPECT_EQ(connect(5, 9600), -1);  // COM 5 is not mapped here
  // An unmapped COM number is an open failure, 0x28.
  EXPECT_EQ(last_error(), 0x28);
  ASSERT_EQ(connect(4, 38400), 0) << last_error();
  unsigned char block[16] = {};
  ASSERT_EQ(read_block(1, 2, block), 0) << last_error();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), kBlock);
  EXPECT_EQ(close(), 0);
  sim.Stop();
  const auto frames = sim.frames();
  // Three frames reach the reader: the type query, the address query and the block read.
  ASSERT_EQ(frames.size(), 3u);
  // The last frame goes to address 5, with sector 1 and block 2 as its data.
  EXPECT_EQ(frames[2], testing_support::RequestFrame(kAddress, 0x2C, FromHex("0102")));
  dlclose(lib);
}

}  // namespace
