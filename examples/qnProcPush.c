/* The push data processor judging a record that is not push data. */
#include <qnProcPush.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  static PushPack record, reply;
  int need_reply = -1, is_control = -1;
  char text[PROCPUSH_TEXT_SIZE] = "";
  ProcPush_InitRes();
  ProcPush_Init(1);
  memset(&record, 0, sizeof record);
  int valid = ProcPush_CheckValidPushData(&record);
  int judged = ProcPush_ProcPushData(&record, &reply, &need_reply, &is_control, text);
  printf("valid %d, judged %d, reply wanted %d\n", valid, judged, need_reply);
  ProcPush_FreeRes();
  return valid == -1 && judged == -1 ? 0 : 1;
}
