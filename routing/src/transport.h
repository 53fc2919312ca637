// Frame transport: every message goes out through SendFrame or
// SendShortFrame and comes in through ReceiveFrame or ReceiveShortFrame.
//
// The routines take the caller's copy of the connection record and a frame
// buffer on the caller's stack, and work in place: sending enciphers the body
// and turns the header into wire order; receiving leaves the header in host
// order and the body deciphered (still compressed when its flag says so).
// Each returns 1, or 0 with a code and text (see errors.h).
//
// Sends are serialised by the connection's send mutex, receives by its
// receive mutex. A receive waits in slices (Timings().wait_slice_ms) and
// re-checks its record after each empty slice, so a connection declared dead
// or replaced meanwhile ends the wait. Server pings are answered inside the
// long-frame receive; server keepalives (38), versions (39) and keepalive
// enables (34) are skipped there. The time-out counts from the receive's
// start: after a skipped frame the wait goes on only for what is left of it.
#pragma once

#include <cstdint>

#include "frame.h"
#include "state.h"

namespace vexa {

inline constexpr int64_t kNoTimeLimit = -1;
inline constexpr int kCompressBufferSize = 10240;

// Compress argument of the message builders: 0 never, 1 always try, any
// other value tries when the connection's compression default is not 0.
inline constexpr int kCompressNever = 0;
inline constexpr int kCompressTry = 1;
inline constexpr int kCompressByDefault = 2;

// What a send does when another thread is sending on the same connection:
// wait its turn, or give up at once and return kSendSkippedBusy.
enum class SendWhenBusy { kWait, kSkip };
inline constexpr int kSendSkippedBusy = -1;

int SendFrame(ConnectionRecord& record, Frame* frame, int* code, char* text,
              SendWhenBusy when_busy = SendWhenBusy::kWait);
// timeout_ms: kNoTimeLimit waits without limit; 0 and other negative values
// time out at once.
int ReceiveFrame(ConnectionRecord& record, Frame* frame, int* code, char* text, int64_t timeout_ms);
// The version message (type 39) is always sent plain.
int SendShortFrame(ConnectionRecord& record, ShortFrameBuffer* frame, int* code, char* text,
                   SendWhenBusy when_busy = SendWhenBusy::kWait);
int ReceiveShortFrame(ConnectionRecord& record, ShortFrameBuffer* frame, int* code, char* text,
                      int64_t timeout_ms);

// Deciphers `length` bytes of `body` in place with the record's connection
// key and cipher type, whatever its encryption flag says (a slot link reads
// the server's refusal that way after switching encryption off). 1 / 0.
int DecipherBody(const ConnectionRecord& record, uint8_t* body, int length);

// LZO1X-1 compression and safe decompression. *out_length is the capacity on
// entry and the length on return. The caller holds GlobalMutex() (the work
// memory is shared). 1 success, 0 failure.
int CompressBody(uint8_t* out, int* out_length, const uint8_t* in, int in_length);
int DecompressBody(uint8_t* out, int* out_length, const uint8_t* in, int in_length);

// Whether a builder with compress argument `compress` tries compression.
bool WantsCompression(int compress, const ConnectionRecord& record);

// The builders' compression rule: tries compression when WantsCompression
// says so and uses the result only when it is smaller, setting the compressed
// flag (header byte 1; short type 1). Returns whether the body was compressed.
bool CompressFrameBody(Frame* frame, int compress, const ConnectionRecord& record);
bool CompressShortFrameBody(ShortFrameBuffer* frame, int compress, const ConnectionRecord& record);

// The readers' decompression: decompresses a received body into the caller's
// buffer of `capacity` bytes and stores its length in *out_length. A failure
// (including a body that does not fit) gives -104 "接收缓冲区不足" and 0.
int DecompressToCaller(const uint8_t* body, int length, void* out, int capacity, int* out_length,
                       int* code, char* text);

}  // namespace vexa
