/*
 * Checks the registration exports against the fake router: adding and deleting function numbers,
 * adding slots, and blind and light. Each is judged both by the frames its router connection
 * receives and by the function list kept on the connection record. Open connects sessions and
 * pairs each handle with the router connection of the same index. Announced collects the numbers
 * carried in frames of types 5, 6 and 24, and Functions reads the stored list under the global
 * mutex.
 */
#include "registration.h"

#include <boost/thread/locks.hpp>

#include "session_fixture.h"
#include "state.h"

namespace vexa {
namespace {

using testing_support::RouterConnection;
using testing_support::RouterFrame;

class RegistrationTest : public SessionTest {
 protected:
  // Opens n connections; connections_[i] is the router's end of ids_[i].
  void Open(int n) {
    // Router connections are looked up by index from 0, so Open is meant to run once per test; a
    // second call would pair new handles with the first connections.
    for (int i = 0; i < n; ++i) {
      ids_.push_back(Connect());
      connections_.push_back(router_.WaitConnection(static_cast<size_t>(i)));
      ASSERT_TRUE(connections_.back() && connections_.back()->WaitType(39));
    }
  }
  // The (type, number) pairs of registration frames one connection received,
  // after waiting for `expected` of them.
  std::vector<std::pair<uint16_t, int32_t>> Announced(size_t index, size_t expected) {
    // Types 5 and 6 are the frames seen for adding and deleting a function, and 24 for adding a
    // slot; Word(0) holds the number.
    auto is_announcement = [](const RouterFrame& f) {
      return f.type() == 5 || f.type() == 6 || f.type() == 24;
    };
    std::vector<std::pair<uint16_t, int32_t>> out;
    // WaitCount gives up after 500 ms, so a test expecting more frames than arrive compares
    // against what did arrive.
    for (const RouterFrame& f : connections_[index]->WaitCount(is_announcement, expected, 500)) {
      out.emplace_back(f.type(), f.Word(0));
    }
    return out;
  }
  std::vector<int32_t> Functions(int id) {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ConnectionRecord record;
    // The FindRecord result is ignored, so an unknown id leaves the record as constructed; a
    // record with no function list reads as empty.
    State().connections.FindRecord(id, &record);
    return record.functions ? *record.functions : std::vector<int32_t>{};
  }

  std::vector<int> ids_;
  std::vector<std::shared_ptr<RouterConnection>> connections_;
};

using Announcements = std::vector<std::pair<uint16_t, int32_t>>;

TEST_F(RegistrationTest, RegistrationFrames) {
  Open(1);
  // One add sends a type-5 frame with priority 1, a four-byte body and the client's source word
  // 11, and it stores the number on the record.
  ASSERT_EQ(VexaAddFunction(7, &code_, text_, ids_[0]), 1);
  auto frame = connections_[0]->WaitType(5);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->header.priority, 1);
  EXPECT_EQ(frame->body.size(), 4u);
  EXPECT_EQ(frame->header.source[0], 11u);
  EXPECT_EQ(Functions(ids_[0]), std::vector<int32_t>{7});
}

TEST_F(RegistrationTest, FunctionsAndSlotsExcludeEachOther) {
  Open(2);
  // A connection registered as a slot refuses functions with -114, and one with functions refuses
  // slots with a different text. A refused call sends no frame.
  ASSERT_EQ(VexaAddSlot(40, &code_, text_, ids_[0]), 1);
  EXPECT_EQ(VexaAddFunction(7, &code_, text_, ids_[0]), 0);
  ExpectError(-114, "已登记为邮槽");
  ASSERT_EQ(VexaAddFunction(7, &code_, text_, ids_[1]), 1);
  EXPECT_EQ(VexaAddSlot(41, &code_, text_, ids_[1]), 0);
  ExpectError(-114, "已登记为服务");
  EXPECT_EQ(Announced(0, 1), (Announcements{{24, 40}}));
  EXPECT_EQ(Announced(1, 1), (Announcements{{5, 7}}));
}

TEST_F(RegistrationTest, AllConnectionsInOrderStoppingAtTheFirstFailure) {
  Open(3);
  // Handle -1 applies the registration to every connection in order.
  ASSERT_EQ(VexaAddFunction(8, &code_, text_, -1), 1);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Announced(i, 1), (Announcements{{5, 8}}));
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ConnectionRecord record;
    State().connections.FindRecord(ids_[1], &record);
    record.disconnected = 1;
    State().connections.StoreRecord(record);
  }
  // Connection 1 is marked disconnected, so the loop stops there: connection 0 gets 9, while
  // connection 2 never sees it and keeps only 8.
  EXPECT_EQ(VexaAddFunction(9, &code_, text_, -1), 0);
  ExpectError(-103, "服务程序已断开");
  EXPECT_EQ(Announced(0, 2), (Announcements{{5, 8}, {5, 9}}));
  EXPECT_EQ(Announced(2, 2), (Announcements{{5, 8}}));
  EXPECT_EQ(Functions(ids_[2]), std::vector<int32_t>{8});
}

TEST_F(RegistrationTest, DelFunctionRemovesEveryOccurrence) {
  Open(1);
  // Adding keeps duplicates; the single delete removes both 7s but sends one type-6 frame.
  for (int number : {7, 3, 7}) ASSERT_EQ(VexaAddFunction(number, &code_, text_, ids_[0]), 1);
  ASSERT_EQ(VexaDelFunction(7, &code_, text_, ids_[0]), 1);
  EXPECT_EQ(Functions(ids_[0]), std::vector<int32_t>{3});
  EXPECT_EQ(Announced(0, 4), (Announcements{{5, 7}, {5, 3}, {5, 7}, {6, 7}}));
}

TEST_F(RegistrationTest, BlindThenLightAnnouncesNothing) {
  Open(1);
  for (int number : {4, 5}) ASSERT_EQ(VexaAddFunction(number, &code_, text_, ids_[0]), 1);
  // Blind with 0 succeeds, sends a delete for each number and empties the list, so the Light that
  // follows has nothing to announce.
  ASSERT_EQ(VexaBlind(&code_, text_, 0), 1);
  EXPECT_TRUE(Functions(ids_[0]).empty());
  ASSERT_EQ(VexaLight(&code_, text_, 0), 1);
  EXPECT_EQ(Announced(0, 4), (Announcements{{5, 4}, {5, 5}, {6, 4}, {6, 5}}));
}

TEST_F(RegistrationTest, LightAnnouncesAgainAndRemembersOnceMore) {
  Open(1);
  ASSERT_EQ(VexaAddFunction(4, &code_, text_, ids_[0]), 1);
  // Light sends each remembered number again and appends it once more, so 4 ends up stored twice.
  ASSERT_EQ(VexaLight(&code_, text_, ids_[0]), 1);
  EXPECT_EQ(Functions(ids_[0]), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(Announced(0, 2), (Announcements{{5, 4}, {5, 4}}));
}

TEST_F(RegistrationTest, HandleChecks) {
  Open(1);
  for (int handle : {0, -2}) {
    EXPECT_EQ(VexaAddFunction(1, &code_, text_, handle), 0);
    ExpectError(-109, "无效的ID:" + std::to_string(handle));
  }
  EXPECT_EQ(VexaAddSlot(1, &code_, text_, ids_[0] + 1), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(ids_[0] + 1));
  EXPECT_EQ(VexaBlind(&code_, text_, ids_[0] + 1), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(ids_[0] + 1));
  // After VexaExit every registration export fails with -112, whatever the handle.
  VexaExit();
  // The unary plus turns each captureless lambda into a plain function pointer, so the braced list
  // has a single element type.
  for (auto call : {+[](int* c, char* t) { return VexaAddFunction(1, c, t, -1); },
                    +[](int* c, char* t) { return VexaDelFunction(1, c, t, -1); },
                    +[](int* c, char* t) { return VexaAddSlot(1, c, t, -1); },
                    +[](int* c, char* t) { return VexaBlind(c, t, -1); },
                    +[](int* c, char* t) { return VexaLight(c, t, -1); }}) {
    EXPECT_EQ(call(&code_, text_), 0);
    ExpectError(-112, "未初始化");
  }
}

}  // namespace
}  // namespace vexa
