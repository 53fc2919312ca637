// The library loaded from a helper thread: that thread has no last-error slot
// until it calls an export that sets one; threads made after the load have one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "qnRecvPush.h"
#include "testing/gbk.h"

namespace {

using GetLastErrorFn = int (*)(int*, char*);
using QueueLengthFn = int (*)();

struct LastError {
  int code = -1;
  std::string text;
};

LastError Read(GetLastErrorFn get) {
  LastError e;
  char text[RECVPUSH_ERROR_TEXT_SIZE] = {};
  get(&e.code, text);
  e.text = text;
  return e;
}

TEST(RecvPushLoadThread, LoadingThreadHasNoSlotUntilAnExportSetsOne) {
  void* library = nullptr;
  GetLastErrorFn get = nullptr;
  QueueLengthFn queue_length = nullptr;
  LastError before, after;
  std::thread loader([&] {
    library = dlopen(QNRECVPUSH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    get = reinterpret_cast<GetLastErrorFn>(dlsym(library, "RecvPush_GetLastError"));
    queue_length = reinterpret_cast<QueueLengthFn>(dlsym(library, "RecvPush_GetPushQueLen"));
    before = Read(get);
    queue_length();  // fails with 1020: the thread now has a slot
    after = Read(get);
  });
  loader.join();
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(before.code, 9009);
  EXPECT_EQ(before.text, testing_support::Gbk("线程存储空间未创建"));
  EXPECT_EQ(after.code, 1020);

  LastError later;
  std::thread([&] { later = Read(get); }).join();
  EXPECT_EQ(later.code, 0);
  EXPECT_EQ(later.text, testing_support::Gbk("正确"));
  dlclose(library);
}

}  // namespace
