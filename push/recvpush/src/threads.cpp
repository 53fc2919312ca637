#include "recvpush/threads.h"

#include <cstring>
#include <memory>
#include <vector>

#include "plexo.h"
#include "qnProcPush.h"
#include "recvpush/settings.h"
#include "recvpush/texts.h"
#include "vexaappdll.h"

namespace recvpush {
namespace {

constexpr int kPacketSize = 8000;  // room for one received packet
constexpr int kRowCapacity = 200;  // further rows one packet may carry

// The processing thread's working area, made once per thread.
struct WorkArea {
  APPHANDLE peer;
  char packet[kPacketSize];
  PushPack record;
  char codec_text[PLEXO_ERROR_TEXT_SIZE];
  char encoded[PLEXO_MAX_PACKET];
  PushPack reply;
  char processor_text[PROCPUSH_TEXT_SIZE];
};

// One packet as the push queue keeps it: its bytes, checked whole. A push
// record is decoded only when the host takes it, straight into the host's
// buffer, so queuing the rows of a packet writes none of them, and the rows
// are found as they are taken: the host hears of the first record before the
// others are looked at.
class PacketRecords final : public RecordSource {
 public:
  PacketRecords(const char* packet, int length) : packet_(packet, packet + length) {}
  // The readers point into packet_: a copy would point into the original.
  PacketRecords(const PacketRecords&) = delete;
  PacketRecords& operator=(const PacketRecords&) = delete;

  // Checks the whole packet; false with the codec's text when it is no push
  // packet or has more rows than kRowCapacity further ones.
  bool Open(char* codec_text) {
    if (!OpenBufRows(packet_.data(), static_cast<int>(packet_.size()), kRowCapacity, &first_,
                     codec_text)) {
      return false;
    }
    row_ = first_;
    SkipBufRow(&row_);
    return true;
  }

  // Decodes the record (row 1) into `record`; further rows begin with its head.
  void DecodeRecord(PushPack* record) {
    Write(0, record->bytes);
    std::memcpy(head_, record->bytes, PUSHPACK_HEAD_SIZE);
  }

  // Push records: the record, then one per further row.
  int count() const { return first_.count; }

  void Write(int part, unsigned char* out) const override {
    if (part == 0) {
      PLEXO_ROW_READER record = first_;
      NextBufRow(&record, out);
      return;
    }
    // The queue writes a source's records in order, one at a time, so one
    // reader walks the rows once; a part behind it starts over.
    if (part < row_.next) {
      row_ = first_;
      SkipBufRow(&row_);
    }
    while (row_.next < part && SkipBufRow(&row_) != 0) {
    }
    std::memcpy(out, head_, PUSHPACK_HEAD_SIZE);
    PLEXO_ROW_READER row = row_;
    if (NextBufRow(&row, out + PUSHPACK_HEAD_SIZE) == 0) {
      // Open checked every row, so this does not happen; never hand out stale bytes.
      std::memset(out + PUSHPACK_HEAD_SIZE, 0, PUSHPACK_ROW_SIZE);
    }
  }

 private:
  const std::vector<char> packet_;
  PLEXO_ROW_READER first_{};
  mutable PLEXO_ROW_READER row_{};  // at the next further row to write
  unsigned char head_[PUSHPACK_HEAD_SIZE] = {};
};

void ProcessPacket(Receiver& receiver, const Generation& gen, WorkArea& w, int length) {
  const MessageFormats& f = Formats();
  w.codec_text[0] = '\0';
  auto packet = std::make_shared<PacketRecords>(w.packet, length);
  if (!packet->Open(w.codec_text)) {
    receiver.AddMessage(gen, MSGPACK_PROCESS_ERROR, f.decode_error, f.name, w.codec_text);
    return;
  }
  packet->DecodeRecord(&w.record);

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
  // The record first, so that the host hears of it at once; then the
  // further rows, each after the record's head, in one go. When the record
  // cannot be added (a stop left this thread behind) neither can the rows.
  if (receiver.AddPushes(gen, packet, 0, 1) == 1 && packet->count() > 1) {
    receiver.AddPushes(gen, packet, 1, packet->count() - 1);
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
