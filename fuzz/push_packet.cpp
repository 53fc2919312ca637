// Push receiving's handling of a packet a server sent: the packet codec's
// decoding, then the processor's judgement of the record. Input: one byte
// (bit 0: the rest is a record as such, not a packet; bits 1-7 the session
// batch), then the packet or the record's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plexo.h"
#include "qnProcPush.h"

namespace {

constexpr int kRowCapacity = 4;

void Judge(const PushPack& record) {
  PushPack reply;
  int need_reply = 0;
  int is_control = 0;
  char text[PROCPUSH_TEXT_SIZE];
  ProcPush_CheckValidPushData(&record);
  ProcPush_ProcPushData(&record, &reply, &need_reply, &is_control, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool ready = [] {
    ProcPush_InitRes();
    const int control[] = {5, 77};
    ProcPush_SetControlReqTypes(2, control);
    return true;
  }();
  (void)ready;
  ProcPush_Init(data[0] >> 1);
  static PushPack record;
  if (data[0] & 1) {
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.bytes, data + 1, std::min<size_t>(size - 1, sizeof record.bytes));
    Judge(record);
    return 0;
  }
  static std::vector<char> rows(static_cast<size_t>(kRowCapacity) * PUSHPACK_ROW_SIZE);
  int row_count = 0;
  char error[PLEXO_ERROR_TEXT_SIZE];
  const std::vector<char> packet(data + 1, data + size);
  if (DecodeBufWithArrayEx(packet.data(), static_cast<int>(packet.size()), &record, rows.data(),
                           kRowCapacity, &row_count, error)) {
    Judge(record);
  }
  return 0;
}
