#include "procpush/processor.h"
#include "procpush/push_pack.h"
#include "qnProcPush.h"

extern "C" {

int ProcPush_Init(int batch) {
  procpush::Processor().Init(batch);
  return 0;
}

int ProcPush_InitRes(void) {
  procpush::Processor().InitResources();
  return 0;
}

int ProcPush_FreeRes(void) { return procpush::Processor().FreeResources() ? 1 : 0; }

int ProcPush_SetControlReqTypes(int count, const int* types) {
  return procpush::Processor().SetControlTypes(count, types);
}

int ProcPush_CheckValidPushData(const PushPack* record) {
  if (record == nullptr) return -2;
  return procpush::KindOf(*record) == procpush::PushKind::kNone ? -1 : 0;
}

int ProcPush_ProcPushData(const PushPack* record, PushPack* reply, int* need_reply, int* is_control,
                          char* text) {
  return procpush::Processor().Process(record, reply, need_reply, is_control, text);
}

}  // extern "C"
