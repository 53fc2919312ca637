#include "keepalive.h"

#include <boost/thread/locks.hpp>
#include <vector>

#include "errors.h"
#include "handshake.h"
#include "settings.h"
#include "socket.h"
#include "threads.h"
#include "transport.h"

namespace vexa {
namespace {

// Bytes waiting unread on a record's socket, or read ahead from it.
int BytesWaiting(const ConnectionRecord& record) {
  Socket socket;
  socket.Attach(record.fd());
  const int ahead = record.socket != nullptr ? record.socket->read_ahead_size() : 0;
  return socket.BytesAvailable() + ahead;
}

std::vector<int32_t> SupervisedIds() {
  std::vector<int32_t> ids;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  for (const auto& entry : State().connections) {
    const ConnectionRecord& r = entry.second;
    if (r.keepalive_active && !r.disconnected && r.fd() >= 0) ids.push_back(entry.first);
  }
  return ids;
}

// Looks at one connection; returns whether it is to be declared dead, and
// the serial of the connection it judged in *serial.
bool Supervise(int32_t id, int64_t now, int32_t* serial) {
  ConnectionRecord record;
  if (!CopyRecord(id, &record)) return false;
  *serial = record.serial;
  const int64_t idle = Timings().idle_threshold_s;
  const int64_t since_receive = now - record.last_receive_time;
  const int64_t since_send = now - record.last_send_time;
  const int64_t limit = 5 * static_cast<int64_t>(record.ping_interval) + 5;

  if (record.ping_outstanding) {
    if (since_receive >= limit) return true;
    // Data the application has not read yet shows the link is alive.
    if (since_receive > idle && BytesWaiting(record) > 0) {
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      if (RefreshRecord(&record)) {
        record.ping_outstanding = 0;
        record.last_receive_time = now;
        State().connections.StoreRecord(record);
      }
    }
    return false;
  }
  if (since_send <= idle) return false;
  if (since_send >= limit) return true;
  const bool silent = since_receive > idle && BytesWaiting(record) <= 0;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    LibraryState& s = State();
    if (!RefreshRecord(&record) || s.pending_pings.count(id) != 0) return false;
    s.pending_pings.insert(id);
    s.ping_queue.emplace_back(id, silent);
  }
  PingSemaphore().Release(1);
  return false;
}

}  // namespace

int SendKeepalive(ConnectionRecord& record, bool answer_wanted, int* code, char* text,
                  SendWhenBusy when_busy) {
  const uint16_t type = answer_wanted ? kKeepaliveAnswerWanted : kKeepalive;
  if (record.framing == kFramingShort) {
    ShortFrameBuffer frame;
    frame.header.length = 0;
    frame.header.type = type;
    return SendShortFrame(record, &frame, code, text, when_busy);
  }
  Frame frame;
  FillControlHeader(record, type, 0, &frame.header);
  return SendFrame(record, &frame, code, text, when_busy);
}

std::vector<JudgedConnection> JudgeConnections(int64_t now) {
  std::vector<JudgedConnection> dead;
  for (int32_t id : SupervisedIds()) {
    int32_t serial = 0;
    if (Supervise(id, now, &serial)) dead.push_back({id, serial});
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  const LibraryState& s = State();
  // A keepalive send stuck this long holds up every other keepalive.
  if (s.current_ping_id != -1 && now - s.ping_start_time > Timings().ping_stall_limit_s) {
    dead.push_back({s.current_ping_id, s.current_ping_serial});
  }
  return dead;
}

void DeclareDeadLocked(const JudgedConnection& judged) {
  ConnectionRecord record;
  // Only the connection that was judged: a handle reopened or an id given to
  // a new connection meanwhile has another serial.
  if (!State().connections.FindRecord(judged.id, &record) || record.serial != judged.serial ||
      record.fd() < 0 || record.disconnected != 0) {
    return;
  }
  record.keepalive_required = 0;
  record.keepalive_active = 0;
  record.disconnected = 1;
  State().connections.StoreRecord(record);
  // A thread blocked sending to or reading from a dead peer wakes now.
  record.socket->Shutdown();
}

void DeclareDead(const std::vector<JudgedConnection>& dead) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  for (const JudgedConnection& judged : dead) DeclareDeadLocked(judged);
}

void SuperviseOnce() { DeclareDead(JudgeConnections(Clock().CalendarSeconds())); }

void PingOnce() {
  ConnectionRecord record;
  bool answer_wanted;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    LibraryState& s = State();
    if (s.ping_queue.empty()) return;
    const int32_t id = s.ping_queue.front().first;
    answer_wanted = s.ping_queue.front().second;
    s.ping_queue.pop_front();
    // Taken off the pending set whatever follows: an id left there would
    // never be queued again, not even for a new connection that reuses it.
    s.pending_pings.erase(id);
    if (!s.connections.FindRecord(id, &record) || record.disconnected || record.fd() < 0) return;
    s.current_ping_id = id;
    s.current_ping_serial = record.serial;
    s.ping_start_time = Clock().CalendarSeconds();
    if (answer_wanted) {
      record.ping_outstanding = 1;
      s.connections.StoreRecord(record);
    }
  }
  int code = 0;
  char text[kTextSize];
  const int sent = SendKeepalive(record, answer_wanted, &code, text, SendWhenBusy::kSkip);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  if (sent == kSendSkippedBusy) {
    // Another thread is sending on the connection: that send shows the link
    // is in use, and the keepalive thread must not wait behind it.
    if (answer_wanted && RefreshRecord(&record)) {
      record.ping_outstanding = 0;
      State().connections.StoreRecord(record);
    }
  } else if (sent == 0) {
    DeclareDeadLocked({record.id, record.serial});
  }
  State().current_ping_id = -1;
}

void SuperviseLoop() {
  while (!ThreadsExitRequested()) {
    SuperviseOnce();
    if (!WaitPeriodOrExit(Timings().supervision_period_ms)) break;
  }
}

void PingLoop() {
  while (!ThreadsExitRequested()) {
    PingSemaphore().Wait(-1);
    if (ThreadsExitRequested()) break;
    PingOnce();
  }
}

}  // namespace vexa
