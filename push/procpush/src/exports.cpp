/*
 * Exposes the one processor to C callers: each function forwards to Processor() and returns -1 for
 * any exception, so none crosses the C boundary.
 */
#include "procpush/processor.h"
#include "procpush/push_pack.h"
#include "qnProcPush.h"

extern "C" {

int ProcPush_Init(int batch) try {
  procpush::Processor().Init(batch);
  return 0;
} catch (...) {
  return -1;
}

int ProcPush_InitRes(void) try {
  procpush::Processor().InitResources();
  return 0;
} catch (...) {
  return -1;
}

int ProcPush_FreeRes(void) try {
  // 1 when resources were held before the call, else 0.
  return procpush::Processor().FreeResources() ? 1 : 0;
} catch (...) {
  return -1;
}

int ProcPush_SetControlReqTypes(int count, const int* types) try {
  return procpush::Processor().SetControlTypes(count, types);
} catch (...) {
  return -1;
}

int ProcPush_CheckValidPushData(const PushPack* record) try {
  // -2 for a null record, -1 for a record with neither marker, 0 otherwise; no processor state is
  // read or changed.
  if (record == nullptr) return -2;
  return procpush::KindOf(*record) == procpush::PushKind::kNone ? -1 : 0;
} catch (...) {
  return -1;
}

int ProcPush_ProcPushData(const PushPack* record, PushPack* reply, int* need_reply, int* is_control,
                          char* text) try {
  return procpush::Processor().Process(record, reply, need_reply, is_control, text);
} catch (...) {
  return -1;
}

}  // extern "C"
