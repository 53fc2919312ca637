/*
 * Exercises the connection table and the library lifecycle: how handle ids are handed out and
 * reused, how per-record mutex pairs are pooled, and how write-backs are guarded by serial and
 * disconnect flag. It also covers closing a socket while copies of its record live on, the small
 * exported getters, setters and text helpers, the init/exit and thread-start flags, and the type-0
 * key setting. Records move between the shared table and local copies through CopyRecord and
 * StoreRecord. The tests hold GlobalMutex around RefreshRecord and around direct reads of State().
 */
#include "state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/thread/locks.hpp>
#include <cstring>
#include <string>

#include "settings.h"
#include "threads.h"
#include "vexalib.h"

namespace vexa {
namespace {

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override { Timings().exit_wait_ms = 0; }
};

TEST_F(StateTest, ClosedIdsComeBackOldestFirstBeforeTheCounterMovesOn) {
  for (int expected = 1; expected <= 4; ++expected) EXPECT_EQ(VexaNewHandle(), expected);
  // Ids 3 and then 1 are closed; the next two handles take them back in that order, and only after
  // that does the counter go on to 5.
  CloseConnections(3, 0);
  CloseConnections(1, 0);
  EXPECT_EQ(VexaNewHandle(), 3);
  EXPECT_EQ(VexaNewHandle(), 1);
  EXPECT_EQ(VexaNewHandle(), 5);
}

TEST_F(StateTest, DeletedHandleIdIsNeverReusedAndCountStays) {
  int first = VexaNewHandle();
  VexaNewHandle();
  // Unlike CloseConnections, VexaDelHandle puts no id back: after deleting 1 the next handle is 3,
  // connection_count stays at 3 and free_ids is empty.
  VexaDelHandle(first);
  EXPECT_EQ(VexaNewHandle(), 3);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_EQ(State().connection_count, 3);
  EXPECT_TRUE(State().free_ids.empty());
}

TEST_F(StateTest, ClosedRecordMutexesAreReusedInOrderOnceNoCopyHoldsThem) {
  int id = VexaNewHandle();
  boost::mutex* send;
  boost::mutex* receive;
  {
    // The copy lives in its own scope so that by the close only the table holds the pair; a copy
    // still alive would keep the pair out of the pool.
    ConnectionRecord closed;
    ASSERT_TRUE(CopyRecord(id, &closed));
    send = closed.send_mutex.get();
    receive = closed.receive_mutex.get();
  }
  CloseConnections(id, 0);
  ConnectionRecord fresh;
  ASSERT_TRUE(CopyRecord(VexaNewHandle(), &fresh));
  // The new handle gets back the very mutexes of the closed record.
  EXPECT_EQ(fresh.send_mutex.get(), send);
  EXPECT_EQ(fresh.receive_mutex.get(), receive);

  // A copy still at work (a reader in its wait) keeps its pair out of the pool.
  ConnectionRecord reader = fresh;
  // reader shares fresh's pair, so deleting the handle cannot pool it, and the next handle gets a
  // different pair.
  ASSERT_EQ(VexaDelHandle(fresh.id), 1);
  ConnectionRecord next;
  ASSERT_TRUE(CopyRecord(VexaNewHandle(), &next));
  EXPECT_NE(next.send_mutex, reader.send_mutex);
  EXPECT_NE(next.receive_mutex, reader.receive_mutex);
}

// A record with a live socket (a socketpair end) in the table.
ConnectionRecord LiveRecord(int fds[2]) {
  // fds[0] goes to the record's SocketHandle; fds[1] stays with the caller, who must close it.
  // Serial 7 is the baseline that the write-back test changes.
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ConnectionRecord record;
  EXPECT_TRUE(CopyRecord(VexaNewHandle(), &record));
  record.socket = std::make_shared<SocketHandle>(fds[0]);
  record.serial = 7;
  StoreRecord(record);
  return record;
}

TEST_F(StateTest, WriteBackIsDroppedAfterSerialChangeOrDeath) {
  int fds[2];
  ConnectionRecord copy = LiveRecord(fds);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // Serial and liveness still match the table, so the refresh succeeds.
    EXPECT_TRUE(RefreshRecord(&copy));
  }
  // The connection is reopened meanwhile: new serial.
  ConnectionRecord reopened = copy;
  reopened.serial = 8;
  StoreRecord(reopened);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // The table has serial 8 against 7 in the copy, so the refresh is refused and the copy is left
    // as it was.
    EXPECT_FALSE(RefreshRecord(&copy));
    EXPECT_EQ(copy.serial, 7);
  }
  // Declared dead.
  copy = reopened;
  reopened.disconnected = 1;
  StoreRecord(reopened);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // Both serials are now 8, yet the disconnected flag alone makes the refresh fail.
    EXPECT_FALSE(RefreshRecord(&copy));
  }
  ::close(fds[1]);
}

TEST_F(StateTest, CloseShutsTheSocketButCopiesKeepTheDescriptor) {
  int fds[2];
  ConnectionRecord copy = LiveRecord(fds);
  // functions is shared with the table's record, so the 5 lands in the same list that the close
  // empties.
  copy.functions->push_back(5);
  CloseConnections(copy.id, 0);
  // The other end sees the close at once...
  char byte;
  // recv returning 0 is end of stream on fds[1]; fcntl returning 0 rather than -1 below shows that
  // fds[0] is still an open descriptor.
  EXPECT_EQ(::recv(fds[1], &byte, 1, 0), 0);
  // ...while this copy still owns a valid descriptor and an (empty) list.
  EXPECT_EQ(::fcntl(copy.fd(), F_GETFD), 0);
  EXPECT_TRUE(copy.functions->empty());
  ::close(fds[1]);
}

TEST_F(StateTest, RecordFieldExports) {
  int id = VexaNewHandle();
  ConnectionRecord record;
  ASSERT_TRUE(CopyRecord(id, &record));
  // address_words are what VexaGetHandleInfo hands out: 10..14 are stored, and 10 and 14 are read
  // back.
  for (int i = 0; i < 5; ++i) record.address_words[i] = 10 + i;
  StoreRecord(record);

  int w[5] = {};
  EXPECT_EQ(VexaGetHandleInfo(id, &w[0], &w[1], &w[2], &w[3], &w[4]), 1);
  EXPECT_EQ(w[0], 10);
  EXPECT_EQ(w[4], 14);
  // Null out-pointers are accepted and skipped.
  EXPECT_EQ(VexaGetHandleInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  int untouched[5] = {-1, -1, -1, -1, -1};
  // An unknown id returns 0 and writes nothing.
  EXPECT_EQ(VexaGetHandleInfo(99, &untouched[0], &untouched[1], &untouched[2], &untouched[3],
                              &untouched[4]),
            0);
  EXPECT_EQ(untouched[0], -1);

  EXPECT_EQ(VexaSetLocation(id, 12, 7), 1);
  int a = 0, b = 0;
  EXPECT_EQ(VexaGetLocation(id, &a, &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 7);
  // Both location calls return 0 for an unknown id; a null pair of outputs is accepted for a known
  // one.
  EXPECT_EQ(VexaSetLocation(99, 1, 1), 0);
  EXPECT_EQ(VexaGetLocation(99, &a, &b), 0);
  EXPECT_EQ(VexaGetLocation(id, nullptr, nullptr), 1);
}

TEST(TextExportsTest, AlltrimRemovesOnlyOuterSpaces) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The cases cover inner spaces kept, nothing to trim, all spaces, an empty string, and a single
  // space on each side; every input fits the 16-byte buffer.
  for (const Case& c : {Case{"  a b  ", "a b"}, Case{"ab", "ab"}, Case{"    ", ""}, Case{"", ""},
                        Case{" x", "x"}, Case{"x ", "x"}}) {
    char buffer[16];
    std::strcpy(buffer, c.in);
    Vexaalltrim(buffer);
    EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
  }
  // A null pointer is accepted.
  Vexaalltrim(nullptr);
}

TEST(TextExportsTest, Time2strWritesLocalTime) {
  // TZ=UTC makes local time equal UTC, so the expected text does not depend on the host.
  setenv("TZ", "UTC", 1);
  tzset();
  char out[32];
  // Prefilling with 'z' shows that the call writes its own terminator.
  std::memset(out, 'z', sizeof out);
  Vexatime2str(static_cast<time_t>(1700000000), out);
  EXPECT_STREQ(out, "2023-11-14 22:13:20");
  Vexatime2str(0, nullptr);
}

TEST_F(StateTest, InitTwiceThenExitThenInitAgain) {
  int code = 0;
  char text[300] = "";
  EXPECT_FALSE(IsInitialised());
  EXPECT_EQ(VexaInit(&code, text), 1);
  // A second init on an already initialised library also returns 1.
  EXPECT_EQ(VexaInit(&code, text), 1);
  EXPECT_TRUE(IsInitialised());
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    EXPECT_NE(State().key_pair, nullptr);
    EXPECT_GT(State().public_key_length, 0);
    // The public key length lies in 1..256.
    EXPECT_LE(State().public_key_length, 256);
  }
  int id = VexaNewHandle();
  VexaExit();
  EXPECT_FALSE(IsInitialised());
  EXPECT_TRUE(ThreadsExitRequested());
  // The exit closed every connection, so the old id is no longer in the table.
  EXPECT_FALSE(CopyRecord(id, nullptr));  // every connection closed
  EXPECT_EQ(VexaInit(&code, text), 1);
  EXPECT_TRUE(IsInitialised());
  // A successful init leaves the code at 0 and the text empty.
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(text, "");
  VexaExit();
  VexaExit();  // not initialised: nothing
}

TEST_F(StateTest, ThreadStartRunsOnceAndItsFlagsSurviveExit) {
  VexaInit(nullptr, nullptr);
  EXPECT_FALSE(ThreadsStarted());
  // The second call leaves the flag exactly as the first one set it.
  StartThreads();
  StartThreads();
  EXPECT_TRUE(ThreadsStarted());
  VexaExit();
  VexaInit(nullptr, nullptr);
  // Neither flag is cleared by VexaExit or by the next VexaInit.
  EXPECT_TRUE(ThreadsStarted());
  EXPECT_TRUE(ThreadsExitRequested());
}

TEST_F(StateTest, CloseAllWithExitAfterEndsTheLibrary) {
  VexaInit(nullptr, nullptr);
  VexaNewHandle();
  VexaNewHandle();
  // -1 closes every connection; with the second argument 1 this ends the library.
  CloseConnections(-1, 1);
  EXPECT_FALSE(IsInitialised());
}

TEST_F(StateTest, CloseOneWhileOthersStayKeepsTheLibrary) {
  VexaInit(nullptr, nullptr);
  int a = VexaNewHandle();
  VexaNewHandle();
  // Closing one of two connections with the same argument leaves the library initialised.
  CloseConnections(a, 1);
  EXPECT_TRUE(IsInitialised());
}

TEST(SettingsTest, Type0KeyIsASettingWithItsDefault) {
  // With the variable unset, the key is the built-in default.
  unsetenv(kType0KeyVariable);
  LoadSettingsFromEnvironment();
  EXPECT_EQ(Type0Key(), "brudelfompix");
  setenv(kType0KeyVariable, "abcdefghijkl", 1);
  LoadSettingsFromEnvironment();
  EXPECT_EQ(Type0Key(), "abcdefghijkl");
  // These are rejected in turn: too short, upper case, a digit, thirteen letters. Each brings back
  // the default, not the last good value.
  for (const char* bad : {"short", "ABCDEFGHIJKL", "abcdefghijk1", "abcdefghijklm"}) {
    setenv(kType0KeyVariable, bad, 1);
    LoadSettingsFromEnvironment();
    EXPECT_EQ(Type0Key(), "brudelfompix") << bad;
  }
  unsetenv(kType0KeyVariable);
}

}  // namespace
}  // namespace vexa
