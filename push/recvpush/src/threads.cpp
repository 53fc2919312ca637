#include "recvpush/threads.h"

#include <algorithm>
#include <cstring>

#include "plexo.h"
#include "qnProcPush.h"
#include "recvpush/settings.h"
#include "recvpush/texts.h"
#include "vexaappdll.h"

namespace recvpush {
namespace {

constexpr int kPacketSize = 8000;  // room for one received packet
constexpr int kRowCapacity = 200;  // further rows one packet may carry

// The processing thread's working area: close to a megabyte, so it lives on
// the heap, made once per thread.
struct WorkArea {
  APPHANDLE peer;
  char packet[kPacketSize];
  PushPack record;
  char rows[kRowCapacity * PUSHPACK_ROW_SIZE];
  int row_count;
  char codec_text[PLEXO_ERROR_TEXT_SIZE];
  char encoded[PLEXO_MAX_PACKET];
  PushPack reply;
  char processor_text[PROCPUSH_TEXT_SIZE];
  PushPack extra;
};

void ProcessPacket(Receiver& receiver, const Generation& gen, WorkArea& w, int length) {
  const MessageFormats& f = Formats();
  w.row_count = 0;
  w.codec_text[0] = '\0';
  if (!DecodeBufWithArrayEx(w.packet, length, &w.record, w.rows, kRowCapacity, &w.row_count,
                            w.codec_text)) {
    receiver.AddMessage(gen, MSGPACK_PROCESS_ERROR, f.decode_error, f.name, w.codec_text);
    return;
  }

  std::memset(&w.reply, 0, sizeof w.reply);
  int need_reply = 0;
  int is_control = 0;
  w.processor_text[0] = '\0';
  int result =
      ProcPush_ProcPushData(&w.record, &w.reply, &need_reply, &is_control, w.processor_text);
  w.processor_text[sizeof w.processor_text - 1] = '\0';

  // A refused record that asks for a reply still gets it: peers wait for it.
  if (need_reply) {
    int encoded_length = 0;
    w.codec_text[0] = '\0';
    if (!EncodeBuf(&w.reply, w.encoded, &encoded_length, w.codec_text)) {
      receiver.AddMessage(gen, MSGPACK_PROCESS_ERROR, f.encode_error, f.name, w.codec_text);
    } else if (!App_Send(&w.peer, w.encoded, encoded_length)) {
      receiver.AddMessage(gen, MSGPACK_PROCESS_ERROR, f.send_error, f.name);
    }
  }

  if (result != 0) {
    receiver.CountRejected();
    receiver.AddMessage(gen, MSGPACK_PROCESS_ERROR, f.processor_text, f.name, w.processor_text);
    return;
  }
  if (is_control) {
    receiver.AddMessage(gen, MSGPACK_INFO, f.processor_text, f.name, w.processor_text);
  }
  receiver.AddPush(gen, &w.record);
  int rows = std::clamp(w.row_count, 1, kRowCapacity + 1);
  for (int row = 1; row < rows; ++row) {
    std::memcpy(w.extra.bytes, w.record.bytes, PUSHPACK_HEAD_SIZE);
    std::memcpy(w.extra.bytes + PUSHPACK_HEAD_SIZE,
                w.rows + static_cast<size_t>(row - 1) * PUSHPACK_ROW_SIZE, PUSHPACK_ROW_SIZE);
    receiver.AddPush(gen, &w.extra);
  }
}

}  // namespace

void RunReceiveThread(Receiver& receiver, std::shared_ptr<Generation> gen) {
  const MessageFormats& f = Formats();
  receiver.AddMessage(*gen, MSGPACK_INFO, f.receive_started, f.name);
  int wait_ms = 0;
  char error_text[APP_ERROR_TEXT_SIZE];
  while (!gen->WaitExit(wait_ms)) {
    int index = -1;
    if (!receiver.CurrentIndex(&index)) {
      bool connected = receiver.Connect(*gen) == ConnectResult::kConnected;
      if (!connected && gen->Exiting()) break;  // the stop came while connecting
      receiver.AddMessage(*gen, MSGPACK_RECEIVE_NOTE, f.reconnected, f.name,
                          connected ? f.succeeded : f.failed);
      // A failed reconnect has nothing to receive on: wait, then try again.
      if (!connected || !receiver.CurrentIndex(&index)) {
        wait_ms = ReconnectWaitMs();
        continue;
      }
    }
    int rc = iApp_Recv(index);
    if (rc >= 0) {
      wait_ms = 0;
      continue;
    }
    // The stop closed the connection under the call: that is no receive error.
    if (gen->Exiting()) break;
    error_text[0] = '\0';
    App_GetLastError(error_text);
    error_text[sizeof error_text - 1] = '\0';
    receiver.AddMessage(*gen, MSGPACK_RECEIVE_NOTE, f.receive_error, f.name, error_text);
    if (rc == APP_RECV_BROKEN) receiver.CloseConnection(index);
    wait_ms = ReconnectWaitMs();
  }
  receiver.AddMessage(*gen, MSGPACK_INFO, f.receive_ended, f.name);
  gen->ThreadEnded();
}

void RunProcessThread(Receiver& receiver, std::shared_ptr<Generation> gen) {
  const MessageFormats& f = Formats();
  receiver.AddMessage(*gen, MSGPACK_INFO, f.process_started, f.name, gen->batch());
  auto work = std::make_unique<WorkArea>();
  while (!gen->Exiting()) {
    int length =
        App_Pop(&work->peer, work->packet, kPacketSize, static_cast<unsigned long>(PopTimeoutMs()));
    if (length < 1) continue;
    RunPacketHook();
    // Left behind by a stop that stopped waiting: this packet is not ours to queue.
    if (gen->Abandoned()) break;
    ProcessPacket(receiver, *gen, *work, length);
  }
  receiver.AddMessage(*gen, MSGPACK_INFO, f.process_ended, f.name);
  gen->ThreadEnded();
}

}  // namespace recvpush
