// The process-wide state behind the exports: connection slots by index and the
// queue of received packets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appclient/link.h"
#include "appclient/pop_queue.h"
#include "vexaappdll.h"

namespace appclient {

// What an APPHANDLE holds: the connection (index and serial, so a handle from
// an earlier connection of the same index is refused) and the packet's tag.
struct PeerHandle {
  int index;
  uint64_t serial;
  uint32_t tag;
};

void FillHandle(APPHANDLE* handle, const PeerHandle& peer);
// False for a null handle or one App_Pop did not fill.
bool ReadHandle(const APPHANDLE* handle, PeerHandle* peer);

class Client {
 public:
  int Init(int connect_timeout_s);
  bool Connect(int index, const char* host, uint16_t port, std::vector<int32_t> functions);
  bool Reconnect(int index);
  int Receive(int index);
  int Pop(APPHANDLE* handle, char* buffer, int size, int64_t timeout_ms);
  bool Send(const APPHANDLE* handle, const char* data, int length);
  void Close(int index);
  size_t Pending() { return queue_.Size(); }
  int PopWaiters() { return queue_.Waiters(); }

 private:
  struct Slot {
    std::mutex mu;
    int connect_timeout_ms;
    bool closed = false;
    std::shared_ptr<Link> link;
    std::string host;
    uint16_t port = 0;
    std::vector<int32_t> functions;
  };

  std::shared_ptr<Slot> Find(int index);
  std::shared_ptr<Link> LinkOf(int index);

  std::mutex mu_;
  std::map<int, std::shared_ptr<Slot>> slots_;
  int next_index_ = 1;
  uint64_t next_serial_ = 1;
  PopQueue queue_;
};

Client& TheClient();

// Appends a line to the file App_SetLogFileName named, if any.
void SetLogFile(const char* name);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace appclient
