// The two vendor adapters, through the built libraries, against fake reader
// makers' libraries that log every call (testing/card_readers).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "reader_api.h"
#include "testing/fake_vendor.h"
#include "testing/gbk.h"
#include "testing/scoped_env.h"

namespace {

using testing_support::FakeVendor;
using testing_support::Gbk;
using Calls = std::vector<std::string>;

// One adapter under test: the built library, the environment setting naming its maker's library, a
// fake maker library and a fake lacking a call, and the description GetDllVersion must report. The
// d8 flag picks the expectations where the two adapters differ.
struct Model {
  const char* name;
  const char* library;
  const char* setting;  // environment variable naming the maker's library
  const char* vendor;
  const char* vendor_incomplete;
  const char* description;
  bool d8;
};

// D8 and MH use the fakes with 4-byte serials. The Wide pair reuses the same adapters and
// incomplete fakes, so only the serial width changes.
const Model kD8{"D8",
                QN_D8_PATH,
                "PLX_DCRF32_LIB",
                DC_VENDOR_PATH,
                DC_VENDOR_INCOMPLETE_PATH,
                "D8U读卡器动态库",
                true};
const Model kMH{"MH",
                QN_MH_PATH,
                "PLX_MWRF32_LIB",
                MH_VENDOR_PATH,
                MH_VENDOR_INCOMPLETE_PATH,
                "明华读卡器动态库",
                false};
// The same over makers' libraries whose serial numbers are 8 bytes wide.
const Model kD8Wide{"D8Wide",
                    QN_D8_PATH,
                    "PLX_DCRF32_LIB",
                    DC_WIDE_VENDOR_PATH,
                    DC_VENDOR_INCOMPLETE_PATH,
                    "D8U读卡器动态库",
                    true};
const Model kMHWide{"MHWide",
                    QN_MH_PATH,
                    "PLX_MWRF32_LIB",
                    MH_WIDE_VENDOR_PATH,
                    MH_VENDOR_INCOMPLETE_PATH,
                    "明华读卡器动态库",
                    false};

// kKeyHex is how the fake logs these bytes, appended to its load_key line.
const unsigned char kKey[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const std::string kKeyHex = "a0a1a2a3a4a5";

// What the library writes to standard error while the object lives.
class StderrCapture {
 public:
  // Flushing before dup2 keeps output buffered earlier out of the file. saved_ holds a duplicate
  // of the real stderr so it can be put back.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    std::fclose(file_);
  }
  // Restores first, which flushes the library's buffered output into the file before it is read
  // from the start. Output after this goes to the real stderr.
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  // Setting saved_ to -1 makes a second call, such as from the destructor after Text, do nothing.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  FILE* file_;
  int saved_;
};

// Parameterised over the four models; each test gets a fresh setting, fake and adapter handle.
class VendorReaderTest : public ::testing::TestWithParam<Model> {
 protected:
  // The setting stays set for the whole test, so when the adapter binds at its first connect, it
  // loads the fake named here.
  void SetUp() override {
    env_ = std::make_unique<testing_support::ScopedEnv>(model().setting, model().vendor);
    fake_ = std::make_unique<FakeVendor>(model().vendor);
    api_ = std::make_unique<ReaderApi>(model().library);
  }

  const Model& model() const { return GetParam(); }
  // Opens the reader and clears the fake's log, so a test compares only its own calls. The handle
  // 7 in the logs comes from the fake's init; the test where init returns 5 shows beep then using
  // 5.
  void Connect() {
    ASSERT_EQ(api_->connect(3, 115200), 0);
    fake_->Reset();
  }
  // The last error as the test expects it: code and UTF-8 text.
  static std::pair<int, std::string> Error(int code, const char* utf8) { return {code, Gbk(utf8)}; }
  // Stores a marker as the last error, to show that a call left it alone.
  void MarkLastError() { api_->set_last_err_msg(99, "marker"); }

  std::unique_ptr<testing_support::ScopedEnv> env_;
  std::unique_ptr<FakeVendor> fake_;
  std::unique_ptr<ReaderApi> api_;
};

// D8 calls init on port 100 whatever port is given and beeps at once. MH's init gets the given
// port 1 as 0 and does not beep. Both then beep with time 10 and exit with the handle init
// returned.
TEST_P(VendorReaderTest, ConnectOpensTheMakersReader) {
  if (model().d8) {
    // The port argument is not the maker's: D8 readers always sit on its port 100.
    ASSERT_EQ(api_->connect(3, 115200), 0);
    EXPECT_EQ(fake_->Calls(), (Calls{"init 100 115200", "beep 7 10"}));
  } else {
    ASSERT_EQ(api_->connect(1, 9600), 0);
    EXPECT_EQ(fake_->Calls(), (Calls{"init 0 9600"}));
  }
  fake_->Reset();
  EXPECT_EQ(api_->buzzer(), 0);
  EXPECT_EQ(api_->close(), 0);
  EXPECT_EQ(fake_->Calls(), (Calls{"beep 7 10", "exit 7"}));
}

// A negative init result is returned as is and stored as code -1, with the port number in the
// text. No reader is left open, so buzzer fails until a later connect succeeds.
TEST_P(VendorReaderTest, AReaderThatDoesNotOpenIsAFailure) {
  fake_->SetResult("init", -3);
  EXPECT_EQ(api_->connect(1, 9600), -3);
  EXPECT_EQ(api_->LastError(), Error(-1, "打开串口-3失败"));
  EXPECT_EQ(fake_->Calls().size(), 1u);  // no beep
  EXPECT_EQ(api_->buzzer(), -1);
  EXPECT_EQ(api_->LastError(), Error(-1, "串口0未打开"));

  fake_->Reset();
  // Any non-negative init result is a handle: 5 from init becomes the handle of the next beep.
  fake_->SetResult("init", 5);
  ASSERT_EQ(api_->connect(1, 9600), 0);
  EXPECT_EQ(api_->buzzer(), 0);
  EXPECT_EQ(fake_->Calls().back(), "beep 5 10");
}

// A failed load is not remembered. Each connect tries again, returns -1, writes one notice to
// stderr because this program exports no PLX_ReaderNotice, and stores code -1 with empty text.
TEST_P(VendorReaderTest, AMissingLibraryGivesOneNoticePerConnect) {
  fake_.reset();  // loaded, it would answer to its default name
  // First with the setting naming a missing file, then with the setting unset so the maker's
  // default name is tried.
  for (bool default_name : {false, true}) {
    SCOPED_TRACE(default_name ? "default name" : "named by the setting");
    testing_support::ScopedEnv missing(model().setting, "/nonexistent/libnothere.so");
    if (default_name) unsetenv(model().setting);  // the maker's default name is not installed
    StderrCapture err;
    EXPECT_EQ(api_->connect(1, 9600), -1);
    EXPECT_EQ(api_->connect(1, 9600), -1);
    const std::string notice = Gbk("动态库加载失败!") + "\n";
    EXPECT_EQ(err.Text(), notice + notice);
    EXPECT_EQ(api_->LastError(), Error(-1, ""));
  }
  // The next connect tries again, and finds the library now.
  fake_ = std::make_unique<FakeVendor>(model().vendor);
  // Succeeds because the failed loads bound nothing that would block a new attempt.
  EXPECT_EQ(api_->connect(1, 9600), 0);
}

// A library lacking a required call makes connect return -2 with no notice, and none of its calls
// is made. BindVendor closes it, so the next connect, under the fixture's setting, binds the
// complete fake.
TEST_P(VendorReaderTest, ALibraryLackingACallIsNotBound) {
  FakeVendor incomplete(model().vendor_incomplete);
  {
    testing_support::ScopedEnv lacking(model().setting, model().vendor_incomplete);
    StderrCapture err;
    EXPECT_EQ(api_->connect(1, 9600), -2);
    EXPECT_EQ(err.Text(), "");
  }
  EXPECT_TRUE(incomplete.Calls().empty());
  // The incomplete library was let go: the next connect binds the complete one.
  EXPECT_EQ(api_->connect(1, 9600), 0);
  EXPECT_FALSE(fake_->Calls().empty());
}

// Before any connect and after a close, each call returns its own failure code: -2 for close,
// serial, presence and login, -5 for read, -6 for write, -7 for sleep and -1 for buzzer. Each
// stores code -1 with the port-0 text and writes none of its outputs.
TEST_P(VendorReaderTest, CallsWithoutAnOpenReaderFailHarmlessly) {
  unsigned char block[16];
  uint32_t serial = 0xEEEEEEEE;
  unsigned char size = 0xEE;
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
  };
  const Case cases[] = {
      {"close", [&] { return api_->close(); }, -2},
      {"serial", [&] { return api_->read_series_no(&serial); }, -2},
      {"card exist", [&] { return api_->request_card_exist(&serial, &size); }, -2},
      {"login", [&] { return api_->login(1, kKey, 0); }, -2},
      {"read", [&] { return api_->read_block(1, 0, block); }, -5},
      {"write", [&] { return api_->write_block(1, 0, block); }, -6},
      {"sleep", [&] { return api_->sleep_card(); }, -7},
      {"buzzer", [&] { return api_->buzzer(); }, -1},
  };
  auto run_all = [&](const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + when);
      // Outputs and the last error are reset for each case, so a value left by an earlier case
      // cannot make a later one pass.
      std::memset(block, 0xEE, sizeof block);
      MarkLastError();
      EXPECT_EQ(c.call(), c.result);
      EXPECT_EQ(api_->LastError(), Error(-1, "串口0未打开"));
      EXPECT_EQ(block[0], 0xEE);
      EXPECT_EQ(serial, 0xEEEEEEEE);
      EXPECT_EQ(size, 0xEE);
    }
  };
  run_all("before the first connect");  // the maker's library is not even loaded
  Connect();
  // Connect cleared the log, so after this the fake has logged only exit 7, which the final check
  // relies on.
  ASSERT_EQ(api_->close(), 0);
  run_all("after the close");
  // Nothing used the closed reader's handle.
  EXPECT_EQ(fake_->Calls(), (Calls{"exit 7"}));
}

TEST_P(VendorReaderTest, LoginSelectsTheCardAndUsesKeyAOrB) {
  Connect();
  struct Case {
    int sector;
    int key_type;
    const char* load_key;
    const char* authenticate;
    const char* authenticate_mh;  // where the MH adapter differs
    const char* load_key_mh;
  };
  const Case cases[] = {
      {1, 0, "load_key 7 0 1", "authentication 7 0 1", nullptr, nullptr},
      {1, 1, "load_key 7 4 1", "authentication 7 4 1", nullptr, nullptr},
      {1, 2, "load_key 7 0 1", "authentication 7 0 1", nullptr, nullptr},  // only 1 is key B
      {15, 1, "load_key 7 4 15", "authentication 7 4 15", nullptr, nullptr},
      // MH keeps sectors 16..31 in a second bank of key slots.
      {20, 1, "load_key 7 4 20", "authentication 7 4 20", "authentication_2 7 4 4 80",
       "load_key 7 4 4"},
      {31, 0, "load_key 7 0 31", "authentication 7 0 31", "authentication_2 7 0 15 124",
       "load_key 7 0 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sector " << c.sector << " key type " << c.key_type);
    fake_->Reset();
    EXPECT_EQ(api_->login(c.sector, kKey, c.key_type), 0);
    // Only MH rows that carry their own values use the second bank; D8 authenticates every sector
    // directly.
    const bool mh_bank = !model().d8 && c.authenticate_mh;
    EXPECT_EQ(fake_->Calls(),
              (Calls{"request 7 1", "anticoll 7 0", "select 7 12345678",
                     std::string(mh_bank ? c.load_key_mh : c.load_key) + " " + kKeyHex,
                     mh_bank ? c.authenticate_mh : c.authenticate}));
  }
}

// Each failing step maps to its own result while the last error keeps the maker's code. Request or
// anticoll give -2 (no card), select passes its 5 through, load_key gives -3 and authentication
// gives -4.
TEST_P(VendorReaderTest, LoginFailures) {
  Connect();
  struct Case {
    const char* call;
    int vendor_result;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {"request", 1, -2, "读卡器感应区没有卡"},
      {"anticoll", 2, -2, "读卡器感应区没有卡"},
      {"select", 5, 5, "选卡失败!"},
      {"load_key", 6, -3, "装载密码失败!"},
      {"authentication", 7, -4, "验证密钥失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    fake_->Reset();
    fake_->SetResult(c.call, c.vendor_result);
    EXPECT_EQ(api_->login(1, kKey, 0), c.result);
    EXPECT_EQ(api_->LastError(), Error(c.vendor_result, c.text));
  }
  // A sector the block numbering cannot reach, or no key: refused before the reader.
  fake_->Reset();
  // 257 would become the valid sector 1 if narrowed to 8 bits, so this case shows the range check
  // sees the whole int.
  for (int sector : {-1, 32, 256 + 1}) {
    EXPECT_EQ(api_->login(sector, kKey, 0), -3) << sector;
    EXPECT_EQ(api_->LastError(), Error(-1, "装载密码失败!"));
  }
  // A null key also returns -3, and the empty log shows none of these refusals reached the reader.
  EXPECT_EQ(api_->login(1, nullptr, 0), -3);
  EXPECT_TRUE(fake_->Calls().empty());
}

// The maker's block number is sector*4 + block: sector 2 block 1 is 9, and sector 31 block 3 is
// 127. The fake's read fills all 16 bytes with the block number, a written block reads back as
// written, and write data is logged as lowercase hex.
TEST_P(VendorReaderTest, BlocksAreNumberedSectorTimesFourPlusBlock) {
  Connect();
  unsigned char block[16];
  std::memset(block, 0xEE, sizeof block);
  ASSERT_EQ(api_->read_block(2, 1, block), 0);
  EXPECT_EQ(fake_->Calls(), (Calls{"read 7 9"}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), std::string(16, '\x09'));

  unsigned char data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<unsigned char>(0xF0 + i);
  fake_->Reset();
  ASSERT_EQ(api_->write_block(31, 3, data), 0);
  ASSERT_EQ(api_->read_block(31, 3, block), 0);
  EXPECT_EQ(fake_->Calls(), (Calls{"write 7 127 f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "read 7 127"}));
  EXPECT_EQ(std::memcmp(block, data, 16), 0);

  // A failed read leaves the buffer alone; a failed write has no text.
  fake_->SetResult("read", 8);
  std::memset(block, 0xEE, sizeof block);
  // A maker's read error 8 becomes -5 with code 8. A failed write returns -6 and leaves the marker
  // 99 in place.
  EXPECT_EQ(api_->read_block(2, 1, block), -5);
  EXPECT_EQ(api_->LastError(), Error(8, "读卡内数据错!"));
  EXPECT_EQ(block[0], 0xEE);
  fake_->SetResult("write", 9);
  MarkLastError();
  EXPECT_EQ(api_->write_block(2, 1, data), -6);
  EXPECT_EQ(api_->LastError().first, 99);

  // Sectors and blocks that would reach another sector's blocks.
  fake_->Reset();
  // Each pair computes to a block outside 0..127 or in another sector. 32/0 is 128, -1/3 is -1,
  // 0/4 is 4 (sector 1), 5/-1 is 19 (sector 4) and 64/0 is 256. All are refused before the reader.
  const std::pair<int, int> outside[] = {{32, 0}, {-1, 3}, {0, 4}, {5, -1}, {64, 0}};
  for (auto [sector, number] : outside) {
    SCOPED_TRACE(testing::Message() << sector << "/" << number);
    EXPECT_EQ(api_->read_block(sector, number, block), -5);
    EXPECT_EQ(api_->LastError(), Error(-1, "读卡内数据错!"));
    EXPECT_EQ(api_->write_block(sector, number, data), -6);
  }
  EXPECT_EQ(block[0], 0xEE);
  EXPECT_TRUE(fake_->Calls().empty());
}

// read_series_no uses request and one anticoll. request_card_exist adds a second anticoll and a
// select, which logs the serial as hex and returns size 0x20.
TEST_P(VendorReaderTest, SerialNumberAndCardPresence) {
  Connect();
  fake_->SetCard(0xA1B2C3D4, 0x20);
  uint32_t serial = 0;
  ASSERT_EQ(api_->read_series_no(&serial), 0);
  EXPECT_EQ(serial, 0xA1B2C3D4u);
  EXPECT_EQ(fake_->Calls(), (Calls{"request 7 1", "anticoll 7 0"}));

  fake_->Reset();
  fake_->SetCard(0xA1B2C3D4, 0x20);
  unsigned char size = 0;
  serial = 0;
  ASSERT_EQ(api_->request_card_exist(&serial, &size), 0);
  EXPECT_EQ(serial, 0xA1B2C3D4u);
  EXPECT_EQ(size, 0x20);
  EXPECT_EQ(fake_->Calls(),
            (Calls{"request 7 1", "anticoll 7 0", "anticoll 7 0", "select 7 a1b2c3d4"}));

  struct Case {
    const char* call;
    int vendor_result;
    int serial_result;  // of MF_ReadSeriesNo, which stores no text
    int result;
    std::pair<int, std::string> error;
  };
  // The suffixes #1 and #2 pick the first and second anticoll; read_series_no makes only one, so
  // it returns 0 when the second fails. A failed request becomes -2 for both calls with code -2.
  // Anticoll and select codes pass through, except that a failing second anticoll is reported by
  // request_card_exist as -2 (no card).
  const Case cases[] = {
      {"request", 1, -2, -2, Error(-2, "读取卡序列号失败")},
      {"anticoll#1", 3, 3, 3, Error(3, "读取卡序列号失败")},
      {"anticoll#2", 4, 0, -2, Error(4, "读卡器感应区没有卡")},
      {"select", 5, 0, 5, Error(5, "选卡失败!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    fake_->Reset();
    fake_->SetResult(c.call, c.vendor_result);
    MarkLastError();
    serial = 0xEEEEEEEE;
    EXPECT_EQ(api_->read_series_no(&serial), c.serial_result);
    EXPECT_EQ(api_->LastError().first, 99);

    fake_->Reset();
    fake_->SetResult(c.call, c.vendor_result);
    serial = 0xEEEEEEEE;
    size = 0xEE;
    EXPECT_EQ(api_->request_card_exist(&serial, &size), c.result);
    EXPECT_EQ(api_->LastError(), c.error);
    EXPECT_EQ(serial, 0xEEEEEEEEu);
    EXPECT_EQ(size, 0xEE);
  }
}

// A failed halt returns -7; only D8 stores the maker's code and text, while MH leaves the marker.
// A failed exit returns -2 with code 3 and keeps the reader open, so buzzer still works and a
// later close succeeds.
TEST_P(VendorReaderTest, CloseAndSleepFailures) {
  Connect();
  fake_->SetResult("halt", 4);
  MarkLastError();
  EXPECT_EQ(api_->sleep_card(), -7);
  if (model().d8) {
    EXPECT_EQ(api_->LastError(), Error(4, "休眠卡失败!"));
  } else {
    EXPECT_EQ(api_->LastError().first, 99);
  }

  fake_->SetResult("exit", 3);
  EXPECT_EQ(api_->close(), -2);
  EXPECT_EQ(api_->LastError(), Error(3, "关闭串口失败"));
  EXPECT_EQ(api_->buzzer(), 0);  // a close that failed leaves the reader open
  fake_->SetResult("exit", 0);
  EXPECT_EQ(api_->close(), 0);
}

TEST_P(VendorReaderTest, VersionAndLastErrorRecord) {
  char version[20] = "marker";
  char description[80] = "marker";
  EXPECT_EQ(api_->get_dll_version(version, description), 0);
  EXPECT_STREQ(version, "v1.0.0.0");
  EXPECT_EQ(std::string(description), Gbk(model().description));

  EXPECT_EQ(api_->LastError(), Error(-1, ""));
  api_->set_last_err_msg(12, "%s %d", Gbk("打开串口").c_str(), 3);
  EXPECT_EQ(api_->LastError(), std::make_pair(12, Gbk("打开串口") + " 3"));
  api_->set_last_err_msg(1, "%s", std::string(3000, 'z').c_str());
  EXPECT_EQ(api_->LastError().second.size(), 1023u);

  // buzzer fails without a reader, yet get_mf_last_err still reports 0.
  EXPECT_EQ(api_->buzzer(), -1);
  EXPECT_EQ(api_->get_mf_last_err(), 0);
}

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

// Each test name ends in the model's name, for example ConnectOpensTheMakersReader/D8Wide.
INSTANTIATE_TEST_SUITE_P(Adapters, VendorReaderTest, ::testing::Values(kD8, kMH, kD8Wide, kMHWide),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
