/* The push receiver in notify mode: the host's window is told of every new
 * push record and message record. Starting it needs a push server
 * (RecvPush_Start); this sets it up, looks at the empty queues and ends.
 * uses: kitwinmsg */
#include <kitwinmsg.h>
#include <qnRecvPush.h>
#include <stdio.h>

enum { WM_PUSH = 0x401, WM_NOTICE = 0x402 };

int main(void) {
  void* window = KitCreateMessageWindow(0);
  int code = -1;
  char text[RECVPUSH_ERROR_TEXT_SIZE] = "";
  if (RecvPush_Initialize(1, window, WM_PUSH, WM_NOTICE, RECVPUSH_NOTIFY, RECVPUSH_NOTIFY, 1000,
                          1000) != 0) {
    RecvPush_GetLastError(&code, text);
    fprintf(stderr, "RecvPush_Initialize: %d\n", code);
    return 1;
  }
  printf("push records queued: %d, message records queued: %d\n", RecvPush_GetPushQueLen(),
         RecvPush_GetMsgQueLen());
  int ok = RecvPush_GetPushQueLen() == 0 && KitPeekMessage(window, NULL) == 0;
  ok = ok && RecvPush_Uninitialize() == 0;
  KitDestroyMessageWindow(window);
  return ok ? 0 : 1;
}
