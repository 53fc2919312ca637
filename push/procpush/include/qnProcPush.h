// qnProcPush: judges one decoded push record. It tells push data from other
// records, recognises control messages, checks the session batch, filters
// stale packets, and builds the reply record when the sender wants one.
//
// The exports are plain extern "C" names on Linux: the stdcall decoration the
// names carry on 32-bit Windows (_ProcPush_Init@4, ...) has no ELF form.
#ifndef QNPROCPUSH_H_
#define QNPROCPUSH_H_

#define QNPROCPUSH_API __attribute__((visibility("default")))

// One push record: 4709 bytes, byte-packed, integers little-endian. Only the
// fields below are read or written; every other byte is passed on unchanged.
enum {
  PUSHPACK_SIZE = 4709,
  PUSHPACK_REQUEST_TYPE = 0,   // u32
  PUSHPACK_REPLY_CLEAR_A = 6,  // 4 bytes cleared in a reply
  PUSHPACK_PUSH_ID = 20,       // u32
  PUSHPACK_PUSH_DATE = 24,     // decimal text, up to 28 bytes
  PUSHPACK_PUSH_DATE_SIZE = 28,
  PUSHPACK_PM_MARKER = 52,        // "PM0" or "PM1"
  PUSHPACK_PM_REPLY_FLAG = 54,    // '1': a PM record wants a reply
  PUSHPACK_INFO_REPLY_FLAG = 58,  // '1': a PUSHINFO record wants a reply
  PUSHPACK_INFO_MARKER = 77,      // "PUSHINFO"
  PUSHPACK_APPID = 90,            // i32
  PUSHPACK_BATCH = 94,            // i32, session batch
  PUSHPACK_REPLY_CLEAR_B = 98,    // 32 bytes cleared in a reply
  PUSHPACK_HEAD_SIZE = 130,       // bytes before the row body
  PUSHPACK_ROW_SIZE = 4579        // the row body
};

typedef struct PushPack {
  unsigned char bytes[PUSHPACK_SIZE];
} PushPack;

// Room the caller gives ProcPush_ProcPushData for its text.
enum { PROCPUSH_TEXT_SIZE = 256, PROCPUSH_MAX_CONTROL_TYPES = 128 };

// The stale table remembers at most this many appids: past it, the appid seen
// least recently is forgotten (its next record is taken as its first), so a
// server that sends ever new appids cannot exhaust the host's memory.
enum { PROCPUSH_MAX_STALE_APPIDS = 10000 };

#ifdef __cplusplus
extern "C" {
#endif

// Sets the session batch, forgets the control types and empties the stale
// table. Returns 0.
QNPROCPUSH_API int ProcPush_Init(int batch);

// Creates the control-type lock. Returns 0.
QNPROCPUSH_API int ProcPush_InitRes(void);

// Releases the control-type lock and forgets the control types. Non-zero
// when there was a lock to release, 0 otherwise.
QNPROCPUSH_API int ProcPush_FreeRes(void);

// Stores `count` control request types (0..128; a negative count stores
// none). -1, with the stored types unchanged, before ProcPush_InitRes, when
// count is above 128, or when types is null and count above 0.
QNPROCPUSH_API int ProcPush_SetControlReqTypes(int count, const int* types);

// 0 push data, -1 not push data, -2 null record.
QNPROCPUSH_API int ProcPush_CheckValidPushData(const PushPack* record);

// Judges `record`: 0 accepted (normal or control), -1 not push data (or a
// null record, reply or flag pointer), -2 another session batch, -3 stale.
// Sets *need_reply (with the reply record built in `reply`) and *is_control,
// and writes a GBK text into `text` (PROCPUSH_TEXT_SIZE bytes) when given.
QNPROCPUSH_API int ProcPush_ProcPushData(const PushPack* record, PushPack* reply, int* need_reply,
                                         int* is_control, char* text);

#ifdef __cplusplus
}
#endif

#endif  // QNPROCPUSH_H_
