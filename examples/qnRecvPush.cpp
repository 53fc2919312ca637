// The push receiver from C++, with the window owned by an object.
// uses: kitwinmsg
#include <clientkit_version.h>
#include <kitwinmsg.h>
#include <qnRecvPush.h>

#include <cstdio>
#include <memory>

namespace {

struct WindowCloser {
  void operator()(void* window) const { KitDestroyMessageWindow(window); }
};
using Window = std::unique_ptr<void, WindowCloser>;

}  // namespace

int main() {
  std::printf("client kit %s\n", CLIENTKIT_VERSION_STRING);
  Window window(KitCreateMessageWindow(0));
  if (!window) return 1;
  if (RecvPush_Initialize(1, window.get(), 0x401, 0x402, RECVPUSH_NOTIFY, RECVPUSH_NO_NOTIFY, 100,
                          100) != 0) {
    return 1;
  }
  MsgPack message{};
  // Nothing was started, so a non-blocking look finds nothing.
  int taken = RecvPush_GetMultiMsgPack(reinterpret_cast<char*>(&message), sizeof message, 1);
  std::printf("message records taken: %d\n", taken);
  return taken == 0 && RecvPush_Uninitialize() == 0 ? 0 : 1;
}
