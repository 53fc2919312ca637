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

// Bytes waiting unread on a record's socket.
int BytesWaiting(const ConnectionRecord& record) {
  Socket socket;
  socket.Attach(record.fd());
  return socket.BytesAvailable();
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

// Looks at one connection; returns whether it is to be declared dead.
bool Supervise(int32_t id, int64_t now) {
  ConnectionRecord record;
  if (!CopyRecord(id, &record)) return false;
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

int SendKeepalive(ConnectionRecord& record, bool answer_wanted, int* code, char* text) {
  const uint16_t type = answer_wanted ? kKeepaliveAnswerWanted : kKeepalive;
  if (record.framing == kFramingShort) {
    ShortFrameBuffer frame;
    frame.header.length = 0;
    frame.header.type = type;
    return SendShortFrame(record, &frame, code, text);
  }
  Frame frame;
  FillControlHeader(record, type, 0, &frame.header);
  return SendFrame(record, &frame, code, text);
}

void SuperviseOnce() {
  const int64_t now = Clock().CalendarSeconds();
  std::vector<int32_t> dead;
  for (int32_t id : SupervisedIds()) {
    if (Supervise(id, now)) dead.push_back(id);
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  // A keepalive send stuck this long holds up every other keepalive.
  if (s.current_ping_id != -1 && now - s.ping_start_time > Timings().ping_stall_limit_s) {
    dead.push_back(s.current_ping_id);
  }
  for (int32_t id : dead) {
    ConnectionRecord record;
    record.id = id;
    if (!s.connections.FindRecord(id, &record) || !RefreshRecord(&record)) continue;
    record.keepalive_required = 0;
    record.keepalive_active = 0;
    record.disconnected = 1;
    s.connections.StoreRecord(record);
  }
}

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
    s.ping_start_time = Clock().CalendarSeconds();
    if (answer_wanted) {
      record.ping_outstanding = 1;
      s.connections.StoreRecord(record);
    }
  }
  int code = 0;
  char text[kTextSize];
  if (!SendKeepalive(record, answer_wanted, &code, text)) {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    if (RefreshRecord(&record)) {
      record.disconnected = 1;
      State().connections.StoreRecord(record);
    }
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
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
