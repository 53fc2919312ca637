// File transfer over a queue link, with files in a temporary directory.
#include <string>
#include <vector>

#include "queue_fixture.h"
#include "testing/temp_dir.h"

namespace vexa {
namespace {

using testing_support::FakeQueueServer;
using testing_support::Gbk;
using testing_support::Hex;
using testing_support::RouterFrame;
using testing_support::TempDir;

// Byte i is (i*7 + i/251) & 0xFF, giving 0, 7, 14 and so on, and 222 at i=251. The i/251 term
// stops the bytes repeating every 256, so a chunk that is sent twice, dropped or put in the wrong
// place changes the rebuilt content.
std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Each test logs the queue link in through QueueTest's Login and writes its files under dir_, a
// temporary directory that belongs to the test.
class FileTransferTest : public QueueTest {
 protected:
  // Logs in with location word 1 and batch size as given.
  void LoginAt(int location, int batch) {
    Login();
    ASSERT_EQ(VexaSetLocation(id_, location, batch), 1);
  }
  // Builds a list of the given paths and sends it with word 9, second argument 2, the 3-byte
  // message "msg", 1 and the queue name "orders". It returns the send's 1 or 0 and leaves code_
  // and text_ set when the send fails.
  int SendFiles(const std::vector<std::string>& files) {
    EXPECT_EQ(VexaFileListInit(id_, &code_, text_), 1);
    for (const std::string& file : files) {
      EXPECT_EQ(VexaFileListAdd(id_, file.c_str(), &code_, text_), 1);
    }
    return VexaFileListSend(id_, 9, 2, "msg", 3, 1, "orders", &code_, text_);
  }

  TempDir dir_;
};

TEST_F(FileTransferTest, ContentGoesInChunksWithAReplyPerBatch) {
  const std::string content = Pattern(20000);
  const std::string path = dir_.WriteFile("big.bin", content).string();
  LoginAt(2, 3);
  ASSERT_EQ(SendFiles({path}), 1) << code_ << " " << platform::GbkToUtf8(text_);

  auto header = server_.Requests(23);
  ASSERT_EQ(header.size(), 1u);
  // The header's fifth word, at offset 16, is the location word 2 set by LoginAt, and the sixth is
  // the file's size, 20000. The queue name and the path follow in fields of 80 and 300 bytes.
  EXPECT_EQ(header[0].body.substr(0, 28), Words({23, 9, 900, 1, 2, 20000, 0}));
  EXPECT_EQ(header[0].body.substr(28, 80), FakeQueueServer::Field("orders", 80));
  EXPECT_EQ(header[0].body.substr(108), FakeQueueServer::Field(path, 300));

  auto chunks = server_.Requests(25, 3);
  ASSERT_EQ(chunks.size(), 3u);
  // The data goes in chunks of at most 7900 bytes: 7900 + 7900 + 4200 = 20000.
  const int sizes[] = {7900, 7900, 4200};
  std::string rebuilt;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RouterFrame& chunk = chunks[i];
    // Each chunk body is six words (24 bytes), then the data, then one more byte, so 7900 bytes of
    // data make a body of 7925.
    EXPECT_EQ(chunk.body.size(), static_cast<size_t>(sizes[i] + 25));
    // The fourth word marks the last chunk and the fifth asks for a reply. With batch 3, the third
    // chunk both ends the batch and is the last, so only it has both words set to 1.
    const int last = i == 2 ? 1 : 0;
    EXPECT_EQ(chunk.body.substr(0, 24), Words({25, 900, 1, last, last, sizes[i]}));
    rebuilt += chunk.body.substr(24, sizes[i]);
  }
  EXPECT_EQ(rebuilt, content);

  // After the chunks, one command-5 message carries word 9, the queue name and then the message,
  // with its length 3 as the last word before it.
  auto message = server_.Requests(5);
  ASSERT_EQ(message.size(), 1u);
  EXPECT_EQ(message[0].body, Words({5, 9}) + FakeQueueServer::Field("orders", 80) +
                                 Words({2, 1, 900, 1, 3}) + "msg");
}

TEST_F(FileTransferTest, BatchOfOneAnswersEveryChunk) {
  const std::string path = dir_.WriteFile("big.bin", Pattern(20000)).string();
  LoginAt(2, 1);
  ASSERT_EQ(SendFiles({path}), 1) << platform::GbkToUtf8(text_);
  auto chunks = server_.Requests(25, 3);
  ASSERT_EQ(chunks.size(), 3u);
  // With batch 1 every chunk asks for a reply, while only the last chunk is marked last.
  for (const RouterFrame& chunk : chunks) EXPECT_EQ(chunk.Word(16), 1);
  EXPECT_EQ(chunks[0].Word(12), 0);
  EXPECT_EQ(chunks[2].Word(12), 1);
}

TEST_F(FileTransferTest, OnlyHeadersForEmptyFilesOrASharedStore) {
  const std::string empty = dir_.WriteFile("empty.bin", "").string();
  const std::string full = dir_.WriteFile("full.bin", Pattern(100)).string();
  LoginAt(2, 3);
  // The empty file goes out as a header with size 0 and no chunk.
  ASSERT_EQ(SendFiles({empty}), 1);
  // Location word 1 is set without logging in again, and with it even a 100-byte file goes out as
  // a header alone.
  ASSERT_EQ(VexaSetLocation(id_, 1, 3), 1);
  ASSERT_EQ(SendFiles({full}), 1);
  auto headers = server_.Requests(23, 2);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].Word(20), 0);  // size of the empty file
  EXPECT_EQ(headers[1].Word(16), 1);  // location word 1
  EXPECT_EQ(headers[1].Word(20), 100);
  // Waits up to 50 ms for a chunk and expects none; each of the two sends still ends with its
  // message.
  EXPECT_TRUE(server_.Requests(25, 1, 50).empty());
  EXPECT_EQ(server_.Requests(5, 2).size(), 2u);
}

TEST_F(FileTransferTest, FailuresStopTheTransfer) {
  LoginAt(2, 3);
  const std::string missing = (dir_ / "missing.bin").string();
  // The file is opened before any request goes out, so a missing file fails with -309 and a text
  // that holds its path, and no header is sent.
  EXPECT_EQ(SendFiles({missing}), 0);
  EXPECT_EQ(code_, -309);
  EXPECT_EQ(Hex(text_), Hex(Gbk("打开文件:") + missing + Gbk("失败")));
  EXPECT_TRUE(server_.Requests(23, 1, 50).empty());

  // The server refuses a chunk.
  const std::string path = dir_.WriteFile("big.bin", Pattern(9000)).string();
  // The 9000-byte file takes two chunks, and the refusal answers the chunk that asks for a reply;
  // the server's code and text reach the caller.
  server_.SetReplies(25, {ErrorReply(-21, "磁盘满")});
  EXPECT_EQ(SendFiles({path}), 0);
  ExpectError(-21, "磁盘满");

  // Arguments checked before anything is sent.
  const size_t before = server_.AllRequests().size();
  // A second argument of 6 and a sixth argument of 3 are refused, and lengths of -1 and 8009 fail
  // as too small and too large.
  EXPECT_EQ(VexaFileListSend(id_, 9, 6, "m", 1, 1, "q", &code_, text_), 0);
  ExpectError(-315, "参数错误");
  EXPECT_EQ(VexaFileListSend(id_, 9, 1, "m", 1, 3, "q", &code_, text_), 0);
  ExpectError(-315, "参数错误");
  EXPECT_EQ(VexaFileListSend(id_, 9, 1, "m", -1, 1, "q", &code_, text_), 0);
  ExpectError(-107, "数据包太小");
  EXPECT_EQ(VexaFileListSend(id_, 9, 1, "m", 8009, 1, "q", &code_, text_), 0);
  ExpectError(-107, "数据包太大");
  // Like the 80-byte names in the queue tests, a path as long as its 300-byte field is refused
  // when it is added.
  EXPECT_EQ(VexaFileListAdd(id_, std::string(300, 'f').c_str(), &code_, text_), 0);
  ExpectError(-315, "参数错误");
  EXPECT_EQ(server_.AllRequests().size(), before);
  // Location word 0 makes the send fail as not logged in, even though the link did log in.
  ASSERT_EQ(VexaSetLocation(id_, 0, 3), 1);
  EXPECT_EQ(VexaFileListSend(id_, 9, 1, "m", 1, 1, "q", &code_, text_), 0);
  ExpectError(-314, "未登录");
}

TEST_F(FileTransferTest, GetFileRebuildsTheFileFromChunks) {
  LoginAt(2, 3);
  const std::string a = Pattern(7000);
  const std::string b = "second";
  const std::string c = Pattern(300);
  server_.SetReplies(
      27, {Words({28, 0, 0, 7000}) + a, Words({28, 0, 1, 6}) + b, Words({28, 1, 0, 300}) + c});
  const std::string path = (dir_ / "fetched.bin").string();
  // Each command-28 reply carries two flags and a length before its data. The client writes the
  // data in order, asks again with command 27 when the second flag is 1, and stops at the reply
  // whose first flag is 1.
  ASSERT_EQ(VexaGetFile(id_, 4, 5, path.c_str(), &code_, text_), 1) << platform::GbkToUtf8(text_);
  EXPECT_EQ(TempDir::ReadFile(path), a + b + c);
  // That gives two asks: one at the start and one after the reply carrying "second". Both ask with
  // the same words 4 and 5.
  auto asks = server_.Requests(27, 2);
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[1].body, Words({27, 4, 5}));
}

TEST_F(FileTransferTest, GetFileErrorLeavesThePartWritten) {
  LoginAt(2, 3);
  // The existing file is longer than what arrives, yet after the error it holds only "part". So
  // the file is cut when it is opened, and the part already written stays.
  const std::string path = dir_.WriteFile("fetched.bin", "older and longer content").string();
  server_.SetReplies(27, {Words({28, 0, 0, 4}) + "part", ErrorReply(-5, "无此文件")});
  EXPECT_EQ(VexaGetFile(id_, 4, 5, path.c_str(), &code_, text_), 0);
  ExpectError(-5, "无此文件");
  EXPECT_EQ(TempDir::ReadFile(path), "part");

  // A chunk length beyond what arrived is refused, not read past the reply.
  server_.SetReplies(27, {Words({28, 1, 0, 5000}) + "tiny"});
  EXPECT_EQ(VexaGetFile(id_, 4, 5, path.c_str(), &code_, text_), 0);
  // The text names the reply's command, 28, and its body length, 20: four words plus the four
  // bytes of "tiny".
  ExpectError(-105, "非预期的消息:28,20");

  const std::string unwritable = (dir_ / "no-such-dir" / "f").string();
  // A file in a missing directory cannot be created, and the error text holds its path.
  EXPECT_EQ(VexaGetFile(id_, 4, 5, unwritable.c_str(), &code_, text_), 0);
  EXPECT_EQ(Hex(text_), Hex(Gbk("创建文件:") + unwritable + Gbk("失败")));
}

TEST_F(FileTransferTest, SharedStoreAndNamesTravelOnly) {
  LoginAt(1, 3);
  const std::string path = (dir_ / "server-writes.bin").string();
  // With location word 1 the client only sends command 35 with the two words and the path, and
  // writes no file itself.
  ASSERT_EQ(VexaGetFile(id_, 4, 5, path.c_str(), &code_, text_), 1);
  auto sent = server_.Requests(35);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, Words({35, 4, 5}) + FakeQueueServer::Field(path, 300));
  EXPECT_FALSE(std::filesystem::exists(path));

  char name[300] = {};
  ASSERT_EQ(VexaGetFileName(id_, 4, 5, name, &code_, text_), 1);
  // The fake server's default answer to command 29 gives the name "server-name".
  EXPECT_STREQ(name, "server-name");
  EXPECT_EQ(FirstBody(29), Words({29, 4, 5}));
  // A reply of command 31 carries the server's code and text, and these become the call's error.
  server_.SetReplies(29, {Words({31, -6}) + "gone" + '\0'});
  EXPECT_EQ(VexaGetFileName(id_, 4, 5, name, &code_, text_), 0);
  ExpectError(-6, "gone");
}

}  // namespace
}  // namespace vexa
