// The memory map, the fee terminal provisioning and the device API on a fake
// line and a manual clock, with a device whose memory answers reads and
// writes (newer build only).
#include <map>

#include "command_table.h"
#include "device_constants.h"
#include "pollex411sfj.h"
#include "testing/scoped_env.h"

#ifndef POLLEX411SFJ_OLDER_BUILD

namespace {

using namespace command_table;
using testing_support::FromHex;

// The id the fixture's device memory holds at 0x070200. Table-head writes are refused with 7 when
// the caller names a different id, and UpListTable and UploadRecordList hand it back.
const Bytes kDeviceId = FromHex("A1A2A3A4A5A6");
// Its first four bytes are the registration number that PosTest expects ahead of each provisioning
// command's data. Pollex_GetDeviceMac reads its last byte as the machine number.
const Bytes kIdentity = FromHex("1122334409");  // terminal id, machine 9

// The device keeps a sparse byte memory. Command 0x03 reads it and 0x04 writes it. Both log the
// raw request data in reads_ or writes_, so tests can check the addresses and lengths that were
// sent.
class MemmapTest : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    device_.On(0x03, [this](const Request& r) { return Read(r); });
    device_.On(0x04, [this](const Request& r) { return Write(r); });
    device_.On(0xE1, [](const Request&) { return testing_support::Replying(kIdentity); });
    // The first WritesGoToTheirAddresses case shows InitialBox writing the device id to this
    // address.
    Poke(0x070200, kDeviceId);
  }

  // One byte per address, starting at `address`; a later Poke overwrites an earlier one.
  void Poke(uint32_t address, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      memory_[address + static_cast<uint32_t>(i)] = bytes[i];
  }
  // An address never written reads as zero, because std::map::operator[] value-initializes the
  // char. The read also inserts that address into memory_.
  Bytes Peek(uint32_t address, size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) out.push_back(memory_[address + static_cast<uint32_t>(i)]);
    return out;
  }
  // The first three request bytes are a big-endian 24-bit address. For example, 05 01 06 gives
  // 0x050106. Each byte goes through uint8_t so values above 0x7F do not sign-extend. The data
  // needs at least three bytes.
  static uint32_t Address(const Bytes& data) {
    return static_cast<uint32_t>(static_cast<uint8_t>(data[0])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8 |
           static_cast<uint8_t>(data[2]);
  }
  Answer Read(const Request& r) {
    reads_.push_back(r.data);
    // Byte 3 is the length, taken as unsigned, so a read returns 0 to 255 bytes.
    return testing_support::Replying(Peek(Address(r.data), static_cast<uint8_t>(r.data[3])));
  }
  // The length byte at index 3 is skipped, not checked; everything after it is stored, and the
  // reply carries no data.
  Answer Write(const Request& r) {
    writes_.push_back(r.data);
    Poke(Address(r.data), r.data.substr(4));
    return testing_support::Replying("");
  }
  // The requests with `command`, in order.
  std::vector<Request> Sent(uint8_t command) const {
    std::vector<Request> out;
    for (const Request& r : device_.requests()) {
      if (r.command == command) out.push_back(r);
    }
    return out;
  }

  // A map rather than an array, so 24-bit addresses cost only the bytes actually touched.
  std::map<uint32_t, char> memory_;
  std::vector<Bytes> reads_, writes_;
};

// Where each entry lives and what a write puts there.
TEST_F(MemmapTest, WritesGoToTheirAddresses) {
  // `call` returns the API's result; `request` is the 0x04 data expected from it.
  struct Case {
    const char* name;
    std::function<int()> call;
    Bytes request;  // address, length, data
  } cases[] = {
      {"InitialBox", [] { return InitialBox(1, U(FromHex("010203040506"))); },
       FromHex("070200 06 010203040506")},
      {"list entry 0 is entry 1", [] { return DownloadOneList(1, "0", "74565", "74565"); },
       FromHex("050100 06 012345 452301")},
      {"list entry 2", [] { return DownloadOneList(1, "2", "1", "2"); },
       FromHex("050106 06 000001 020000")},
      {"last list entry", [] { return DownloadOneList(1, "10880", "1", "2"); },
       FromHex("05FFFA 06 000001 020000")},
      {"black entry 3", [] { return DownOneBlack(1, "3", "12345", 0x101); },
       FromHex("060108 04 003039 01")},
      {"black version", [] { return DownLoadBlackVersion(1, "305419896", "7"); },
       FromHex("060000 08 12345678 00000007")},
      {"collector id", [] { return SetCJQ_ID(1, "0a0B0c0D99"); },
       FromHex("07F000 07 0A0B0C0D 015301")},
  };
  // Each call must end with a 0x04 write to machine 255. Worked addresses: list entries are 6
  // bytes from 0x050100, so entry 2 is at 0x050106. Entry 0 lands where entry 1 does. Entry 10880
  // is at 0x050100 + 10879 x 6 = 0x05FFFA. Black entries are 4 bytes from 0x060100, so entry 3 is
  // at 0x060108. The list value 74565 is 0x012345: it is written high byte first in the first
  // field and low byte first in the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.call(), 0);
    const Request& sent = device_.requests().back();
    EXPECT_EQ(sent.command, 0x04);
    EXPECT_EQ(sent.machine, 255);
    EXPECT_EQ(Hex(sent.data), Hex(c.request));
  }
}

// Reads mirror the writes: each field is decoded from the byte order it was written in and
// returned as decimal or hex text.
TEST_F(MemmapTest, ReadsComeBackAsText) {
  Poke(0x050106, FromHex("012345 452301"));
  char a[12] = {}, b[12] = {};
  ASSERT_EQ(UpOneList(kPort, "2", a, b), 0);
  EXPECT_STREQ(a, "74565");
  EXPECT_STREQ(b, "74565");
  Poke(0x060108, FromHex("003039 01"));
  char card[12] = {};
  ASSERT_EQ(UpOneBlack(kPort, "3", card), 0);
  EXPECT_STREQ(card, "12345");
  Poke(0x060000, FromHex("12345678 00000007"));
  char version[12] = {}, count[12] = {};
  ASSERT_EQ(UpLoadBlackVersion(kPort, version, count), 0);
  EXPECT_STREQ(version, "305419896");
  EXPECT_STREQ(count, "7");
  // Only the first four bytes come back, as eight hex characters, so `id` needs nine chars for the
  // terminator.
  Poke(0x07F000, FromHex("0A0B0C0D 015301"));
  char id[9] = {};
  ASSERT_EQ(ReadCJQ_ID(kPort, id), 0);
  EXPECT_STREQ(id, "0A0B0C0D");
  // The list table head is a 2-byte head shown as hex text and a 4-byte big-endian count: 0x12C
  // gives "300".
  Poke(0x050000, FromHex("BEEF 0000012C"));
  uint8_t device[6] = {};
  char head[5] = {};
  ASSERT_EQ(UpListTable(kPort, device, head, count), 0);
  EXPECT_EQ(Buffer(device, 6), kDeviceId);
  EXPECT_STREQ(head, "BEEF");
  EXPECT_STREQ(count, "300");
}

// Table heads are written only to the device the caller names.
TEST_F(MemmapTest, TableHeadsCheckTheDeviceId) {
  // Each write first checks the id stored at 0x070200 against the caller's. From "12345678" only
  // the bytes 12 34 reach the head. The record table head sits at 0x070100.
  ASSERT_EQ(DownloadListTable(kPort, U(kDeviceId), "12345678", "300"), 0);
  EXPECT_EQ(Hex(Peek(0x050000, 6)), Hex(FromHex("1234 0000012C")));
  ASSERT_EQ(DownRecordTable(kPort, U(kDeviceId), U("\x01\x02"), "8"), 0);
  EXPECT_EQ(Hex(Peek(0x070100, 6)), Hex(FromHex("0102 00000008")));
  const size_t writes = writes_.size();
  const Bytes other = FromHex("A1A2A3A4A5A7");
  // The id differs only in its last byte, yet both calls return 7 and nothing is written.
  EXPECT_EQ(DownloadListTable(kPort, U(other), "12345678", "1"), 7);
  EXPECT_EQ(DownRecordTable(kPort, U(other), U("\x01\x02"), "1"), 7);
  EXPECT_EQ(writes_.size(), writes);
}

// Entry numbers that would reach another table, negative ones and values
// too large for their bytes are refused before any I/O.
TEST_F(MemmapTest, OutOfRangeEntriesAndValuesFailWithoutIo) {
  // The limits exercised here: list entries up to 10880, black entries up to 16384, records up to
  // 10240, and values below 2^24 (16777216 is refused). A null entry text and a too-short head
  // text are refused as well. Every refusal happens before anything is written.
  char text[16] = {}, time[12] = {}, hex[8] = {};
  uint8_t id[6] = {};
  const int results[] = {
      DownloadOneList(kPort, "-1", "1", "1"),
      DownloadOneList(kPort, "10881", "1", "1"),
      DownloadOneList(kPort, "1", "16777216", "1"),
      DownloadOneList(kPort, "1", "1", "-1"),
      UpOneList(kPort, "99999999", text, text),
      DownOneBlack(kPort, "16385", "1", 0),
      DownOneBlack(kPort, "-5", "1", 0),
      DownOneBlack(kPort, "1", "16777216", 0),
      UpOneBlack(kPort, nullptr, text),
      UploadRecordList(kPort, "10241", hex, id, text, text, text, text, text, time, text),
      UploadRecordList(kPort, "-1", hex, id, text, text, text, text, text, time, text),
      DownLoadBlackVersion(kPort, "-1", "1"),
      DownloadListTable(kPort, U(kDeviceId), "1234", "1"),
      Pollex_LoadBlackNo(kPort, 9, 1, 1 << 24),
  };
  for (int r : results) EXPECT_EQ(r, terminal::kOutOfRange);
  // A short collector id returns 7, not kOutOfRange, but still without I/O.
  EXPECT_EQ(SetCJQ_ID(kPort, "0A0B"), 7);
  EXPECT_EQ(Pollex_SetDeviceMac(kPort, 0), terminal::kWrongMachine);
  EXPECT_EQ(Pollex_SetDeviceMac(kPort, 256), terminal::kWrongMachine);
  EXPECT_TRUE(line_->written().empty());
}

// Memory exchanges wait 200 ms for the reply's start and 1500 ms for the rest.
TEST_F(MemmapTest, MemoryExchangesWaitTheirTimeLimits) {
  // The limits are 200 ms and 1500 ms; one millisecond past each fails. So a silent device fails
  // after 201 ms, and a device that sends one byte and stops fails after 1501 ms.
  char text[12];
  for (uint8_t command : {0x03, 0x04}) {
    SCOPED_TRACE(int{command});
    auto call = [&] {
      return command == 0x03 ? UpOneBlack(kPort, "1", text) : DownOneBlack(kPort, "1", "1", 0);
    };
    device_.On(command, [](const Request&) { return testing_support::Silent(); });
    int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(call(), terminal::kStartTimeout);
    EXPECT_EQ(clock_.MonotonicMs() - start, 201);
    AnswerRaw(command, "\xC2");
    start = clock_.MonotonicMs();
    EXPECT_EQ(call(), terminal::kBodyTimeout);
    EXPECT_EQ(clock_.MonotonicMs() - start, 1501);
  }
}

// Two bytes of data against a requested length is too short: kBadReplyLength, and the output
// strings keep their contents.
TEST_F(MemmapTest, AShortMemoryReplyIsRefused) {
  device_.On(0x03, [](const Request&) { return testing_support::Replying("\x01\x02"); });
  char a[12] = "untouched", b[12] = "untouched";
  EXPECT_EQ(UpOneList(kPort, "1", a, b), terminal::kBadReplyLength);
  EXPECT_STREQ(a, "untouched");
}

// Record n lives at (n - 1) x 32; its fields come back as text.
TEST_F(MemmapTest, UploadRecordListReadsOneRecord) {
  // The record table head says 8 records, which bounds the record numbers read below.
  Poke(0x070100, FromHex("0102 00000008"));
  const Bytes record =
      FromHex("55667788 0000 0102 003039 180C1F173B3B 00FF 102700 881300 2A") + Bytes(6, '\0');
  ASSERT_EQ(record.size(), 32u);
  Poke(128, record);
  char idHex[8], serial[12], card[12], before[12], after[12], value[12], type[3];
  char time[13];
  std::fill(time, time + 13, '#');
  uint8_t id[6] = {};
  ASSERT_EQ(UploadRecordList(kPort, "5", idHex, id, serial, card, before, after, value, time, type),
            0);
  // Record 5 is at (5 - 1) x 32 = 128 = 0x80, read as 0x20 bytes.
  EXPECT_EQ(Hex(reads_.back()), Hex(FromHex("000080 20")));
  EXPECT_EQ(Bytes(idHex, 8), "55667788");
  EXPECT_EQ(Buffer(id, 6), kDeviceId);
  EXPECT_STREQ(serial, "258");
  EXPECT_STREQ(card, "12345");
  EXPECT_STREQ(before, "10000");
  EXPECT_STREQ(after, "5000");
  EXPECT_STREQ(value, "255");
  // Each time byte becomes two decimal digits: 18 0C 1F 17 3B 3B gives 24 12 31 23 59 59. Twelve
  // characters are written with no terminator, so the 13th stays '#'.
  EXPECT_EQ(Bytes(time, 13), "241231235959#");
  EXPECT_STREQ(type, "2A");

  // A byte above 99 still gives exactly 12 characters.
  Poke(128 + 11, "\xFF");
  ASSERT_EQ(UploadRecordList(kPort, "5", idHex, id, serial, card, before, after, value, time, type),
            0);
  // Byte 11 is the first time byte. 0xFF prints as "255", so the 13 digits are cut to 12.
  EXPECT_EQ(Bytes(time, 13), "255123123595#");

  // Record 9 of 8 is not asked for.
  const size_t reads = reads_.size();
  // 9 exceeds the count of 8, so the call returns 10 without reading the record itself.
  EXPECT_EQ(UploadRecordList(kPort, "9", idHex, id, serial, card, before, after, value, time, type),
            10);
  EXPECT_EQ(reads_.size(), reads + 2);  // the record head and the device id only
  char head[8], count[12];
  ASSERT_EQ(UploadRecordTable(kPort, id, head, count), 0);
  EXPECT_STREQ(head, "0102");
  EXPECT_STREQ(count, "8");
}

// Runs the same fixture under its own suite name for the device-level API.
class DeviceApiTest : public MemmapTest {};

TEST_F(DeviceApiTest, MachineNumberAndIdentity) {
  int machine = 0;
  char idHex[8];
  // The machine number comes from the 0xE1 reply's fifth byte, and idHex is its first four bytes
  // as hex.
  ASSERT_EQ(Pollex_GetDeviceMac(kPort, &machine, idHex), 0);
  EXPECT_EQ(machine, 9);
  EXPECT_EQ(Bytes(idHex, 8), "11223344");
  char mac[8];
  ASSERT_EQ(ReadMacId(kPort, mac), 0);
  EXPECT_EQ(Bytes(mac, 8), "11223344");
  device_.On(0xE3, [](const Request&) { return testing_support::Replying("", 0); });
  // SetDeviceMac sends the first four identity bytes followed by the new number: 12 is 0x0C.
  ASSERT_EQ(Pollex_SetDeviceMac(kPort, 12), 0);
  EXPECT_EQ(Hex(Sent(0xE3).back().data), Hex(FromHex("112233440C")));
  device_.On(0xE1, [](const Request&) { return testing_support::Replying("\x11\x22"); });
  // A two-byte identity reply is too short for both fields.
  EXPECT_EQ(Pollex_GetDeviceMac(kPort, &machine, idHex), terminal::kBadReplyLength);
}

TEST_F(DeviceApiTest, LoadBlackNoSendsOneCardUnderTheUniversalNumber) {
  AnswerWith(0xA4, "\x01");
  AnswerWith(0xA5, "\x01");
  // Flag 1 selects command 0xA4 and flag 0 selects 0xA5. Each carries FFFFFFFF, 01 and the card as
  // three big-endian bytes.
  ASSERT_EQ(Pollex_LoadBlackNo(kPort, 9, 1, 0x123456), 0);
  EXPECT_EQ(Hex(Sent(0xA4).back().data), Hex(FromHex("FFFFFFFF 01 123456")));
  ASSERT_EQ(Pollex_LoadBlackNo(kPort, 9, 0, 5), 0);
  EXPECT_EQ(Hex(Sent(0xA5).back().data), Hex(FromHex("FFFFFFFF 01 000005")));
}

// A whole record is decoded and confirmed; anything less stays on the device.
TEST_F(DeviceApiTest, UpDeviceRecordConfirmsOnlyAWholeRecord) {
  const Bytes record =
      FromHex("55667788 0000 0102 003039 180C1F173B3B 00FF 102700 881300 2A") + Bytes(6, '\0');
  AnswerWith(0x03, record);
  AnswerWith(0x04, "");
  int out[15];
  // out[0] is the card, out[3] the serial, out[5] to out[10] the decoded time fields, and out[14]
  // the machine number.
  ASSERT_EQ(Pollex_UpDeviceRecord(kPort, 9, out), 0);
  const std::vector<int> expected = {12345, 5000, 5000, 258, 30, 24, 12, 31,
                                     23,    59,   59,   0,   0,  0,  9};
  EXPECT_EQ(std::vector<int>(out, out + 15), expected);
  EXPECT_EQ(Hex(Sent(0x03).back().data), "ffffffff");
  // The confirmation write ends with the record's serial bytes, 01 02.
  EXPECT_EQ(Hex(Sent(0x04).back().data), Hex(FromHex("FFFFFFFF 20D010 0102")));

  AnswerWith(0x04, "", 5);
  // A confirmation answered with status 5 makes the call return 10.
  EXPECT_EQ(Pollex_UpDeviceRecord(kPort, 9, out), 10);

  // An empty reply, a 31-byte reply, or a non-zero status: none of them sends a confirmation or
  // touches `out`.
  struct Case {
    Bytes reply;
    uint8_t status;
    int expected;
  } cases[] = {{"", 0, terminal::kBadReplyLength},
               {record.substr(0, 31), 0, terminal::kBadReplyLength},
               {"", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.size());
    AnswerWith(0x03, c.reply, c.status);
    const size_t confirmations = Sent(0x04).size();
    std::fill(out, out + 15, -1);
    EXPECT_EQ(Pollex_UpDeviceRecord(kPort, 9, out), c.expected);
    EXPECT_EQ(Sent(0x04).size(), confirmations);
    EXPECT_EQ(out[0], -1);
  }
}

// The device API speaks to one device: the broadcast number and numbers a
// byte cannot hold are refused before anything is sent.
TEST_F(DeviceApiTest, MachineNumbersOutside1To255AreRefusedWithoutIo) {
  // Machine 0 (the broadcast number) and numbers outside a byte are refused before any write.
  int out[15];
  std::fill(out, out + 15, -1);
  const size_t written = line_->written().size();
  for (int machine : {0, 256, -1}) {
    SCOPED_TRACE(machine);
    EXPECT_EQ(Pollex_SetDeviceMac(kPort, machine), terminal::kWrongMachine);
    EXPECT_EQ(Pollex_LoadBlackNo(kPort, machine, 1, 5), terminal::kWrongMachine);
    EXPECT_EQ(Pollex_UpDeviceRecord(kPort, machine, out), terminal::kWrongMachine);
  }
  EXPECT_EQ(line_->written().size(), written);
  EXPECT_EQ(out[0], -1);
}

class PosTest : public MemmapTest {
 protected:
  void SetUp() override {
    MemmapTest::SetUp();
    // Each listed command answers with no data. The 0xBF parameter reply is four registration
    // bytes, a zero byte and 28 block bytes 0x40 to 0x5B. The 0xCB reply is 881300, which is 5000
    // read low byte first.
    for (uint8_t command : {0xC5, 0x83, 0xA9, 0xB7, 0xCA, 0xD6, 0x72}) AnswerWith(command, "");
    Bytes params = Bytes("\x11\x22\x33\x44\x00", 5);
    for (int i = 0; i < 28; ++i) params.push_back(static_cast<char>(0x40 + i));
    AnswerWith(0xBF, params);
    AnswerWith(0x73, "NAME01");
    AnswerWith(0xCB, FromHex("881300"));
  }
};

// Empty the flash, wait 15 s, authorize, wait, set the clock, wait: 16 s at least.
TEST_F(PosTest, InitialPosProvisionsInOrder) {
  // A fixed zone makes the calendar-to-field conversion of the 0xA9 clock the same on every host.
  testing_support::ScopedEnv tz("TZ", "UTC");
  tzset();
  clock_.SetCalendarSeconds(1709622489);  // 2024-03-05 07:08:09 UTC
  const Bytes auth = FromHex("0102030405060708FF");
  const int64_t start = clock_.MonotonicMs();
  ASSERT_EQ(InitialPos(kPort, U(auth), 0), 0);
  EXPECT_GE(clock_.MonotonicMs() - start, 16000);
  std::vector<uint8_t> order;
  for (const Request& r : device_.requests()) order.push_back(r.command);
  // Only these four commands go out, in this order.
  EXPECT_EQ(order, (std::vector<uint8_t>{0xE1, 0xC5, 0x83, 0xA9}));
  const Bytes regNo = kIdentity.substr(0, 4);
  EXPECT_EQ(Sent(0xC5)[0].data, regNo);
  // The check byte: bytes 0-3 with their addends, XORed with bytes 4-7.
  uint8_t check = 0;
  // The block's ninth byte is the check byte; the key byte follows the encrypted block in the sent
  // data.
  for (int i = 0; i < 8; ++i) {
    check ^=
        static_cast<uint8_t>(auth[i] + (i < 4 ? terminal::provisional::kPosCheckAddends[i] : 0));
  }
  uint8_t block[9];
  std::copy(auth.begin(), auth.begin() + 8, block);
  block[8] = check;
  ASSERT_EQ(PollexEncrypt(terminal::provisional::kPosAuthKey, U(regNo), block), 0);
  EXPECT_EQ(Hex(Sent(0x83)[0].data),
            Hex(regNo + Buffer(block, 9) +
                Bytes(1, static_cast<char>(terminal::provisional::kPosAuthKey))));
  // The clock is the PC's when it is sent: 15.5 s of waits later.
  EXPECT_EQ(Hex(Sent(0xA9)[0].data.substr(4, 6)), Hex(FromHex("180305070818")));
  tzset();
}

TEST_F(PosTest, AFailingStepEndsProvisioning) {
  AnswerWith(0xC5, "", 4);
  // The 0xC5 step's status 4 is returned as is, and authorization is never attempted.
  EXPECT_EQ(InitialPos(kPort, U(Bytes(9, '\x01')), 0), 4);
  EXPECT_TRUE(Sent(0x83).empty());
}

TEST_F(PosTest, SetPosParamWritesTheBlockLimitPasswordAndName) {
  const int64_t start = clock_.MonotonicMs();
  // The password "BEef" goes into block bytes 4 and 5 as BE EF. "5000" goes into bytes 9 to 11 low
  // byte first. 70000 = 0x011170 is sent as 70 11 01. The name is cut to six bytes. The calls'
  // waits add up to at least 7.7 s.
  ASSERT_EQ(SetPosParam(kPort, "CANTEEN", "BEef", "5000", "70000", "12ab56"), 0);
  EXPECT_GE(clock_.MonotonicMs() - start, 7700);
  const Bytes regNo = kIdentity.substr(0, 4);
  Bytes block;
  for (int i = 0; i < 28; ++i) block.push_back(static_cast<char>(0x40 + i));
  block[4] = '\xBE';
  block[5] = '\xEF';
  block.replace(9, 3, FromHex("881300"));
  EXPECT_EQ(Hex(Sent(0xB7)[0].data), Hex(regNo + block));
  EXPECT_EQ(Hex(Sent(0xCA)[0].data), Hex(regNo + FromHex("701101")));
  EXPECT_EQ(Hex(Sent(0xD6)[0].data), Hex(regNo + FromHex("12AB56")));
  EXPECT_EQ(Sent(0x72)[0].data, "CANTEE");
  // A parameter reply too short for the block writes nothing.
  AnswerWith(0xBF, Bytes(20, 'p'));
  // A 20-byte 0xBF reply cannot hold the 28-byte block, so no second 0xB7 is sent.
  EXPECT_EQ(SetPosParam(kPort, "A", "0000", "1", "1", "000000"), terminal::kBadReplyLength);
  EXPECT_EQ(Sent(0xB7).size(), 1u);
}

TEST_F(PosTest, ReadPosParamReadsItBack) {
  char reg[8], field[4], amount[12], limit[12];
  uint8_t name[255] = {};
  // `field` is the hex of block bytes 4 and 5. `amount` is bytes 9 to 11 read low byte first,
  // which is 0x4B4A49. `limit` is the 0xCB value, 5000.
  ASSERT_EQ(ReadPosParam(kPort, reg, name, field, amount, limit, 0), 0);
  EXPECT_EQ(Bytes(reg, 8), "11223344");
  EXPECT_EQ(Bytes(field, 4), "4445");
  EXPECT_STREQ(amount, std::to_string(0x4B4A49).c_str());
  EXPECT_EQ(Buffer(name, 6), "NAME01");
  EXPECT_STREQ(limit, "5000");
}

}  // namespace

#endif
