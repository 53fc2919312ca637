#include "connect.h"

#include <arpa/inet.h>

#include <boost/thread/locks.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "errors.h"
#include "handshake.h"
#include "registration.h"
#include "settings.h"
#include "socket.h"
#include "threads.h"
#include "vexalib.h"

namespace vexa {
namespace {

inline constexpr int kProxyTypeSocks5 = 3;
inline constexpr int kMaxSocksName = 255;

// Connects a fresh socket to host:port, trying up to five times without
// pause. A socket whose connect failed is not reused. Returns the connected
// descriptor, or -1 with the last socket error in *error.
int ConnectWithRetries(const char* host, int port, int* error) {
  *error = 0;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    Socket socket;
    socket.Create();
    if (socket.Connect(host, port)) {
      socket.Release();
      return socket.handle();
    }
    *error = socket.last_error();
  }
  return -1;
}

bool SendBytes(Socket& socket, const uint8_t* bytes, int length) {
  return socket.SendAll(bytes, length) == length;
}

bool ReceiveBytes(Socket& socket, uint8_t* out, int count) {
  return socket.Receive(out, count, Timings().body_wait_ms) == count;
}

// Clears what belonged to the record's previous connection before it is
// opened again: an old session key, keepalive state or death mark would
// otherwise spoil the new handshake.
void ResetSession(ConnectionRecord* record) {
  record->disconnected = 0;
  record->encryption_on = 0;
  record->keepalive_required = 0;
  record->ping_interval = 0;
  record->keepalive_active = 0;
  record->ping_outstanding = 0;
}

// Runs the hello and key exchange. The record is not yet the live one in the
// table (or is being reopened), so the receive's slice re-check must not
// compare it with the table: it runs as a record still being opened (id 0).
int Handshake(ConnectionRecord* record, int* code, char* text) {
  const int32_t id = record->id;
  record->id = 0;
  int ok = SendHello(*record, code, text) && ClientKeyExchange(*record, code, text);
  record->id = id;
  return ok;
}

// Ends the count of an opening in progress however the opening ends.
class OpeningEnd {
 public:
  OpeningEnd() = default;
  OpeningEnd(const OpeningEnd&) = delete;
  OpeningEnd& operator=(const OpeningEnd&) = delete;
  ~OpeningEnd() {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    --State().openings;
  }
};

}  // namespace

int Socks5Connect(int fd, const char* host, int port) {
  if (host == nullptr) return 0;
  Socket socket;
  socket.Attach(fd);
  static constexpr uint8_t kGreeting[] = {5, 3, 0, 1, 2};
  uint8_t reply[2 + 256 + 2];
  if (!SendBytes(socket, kGreeting, sizeof kGreeting) || !ReceiveBytes(socket, reply, 2) ||
      reply[1] != 0) {
    return 0;
  }
  // Version, connect, reserved, address type, address, port (high byte first).
  uint8_t request[4 + 1 + kMaxSocksName + 2] = {5, 1, 0};
  int length = 4;
  in_addr address{};
  if (::inet_pton(AF_INET, host, &address) == 1) {
    request[3] = 1;
    std::memcpy(request + length, &address.s_addr, 4);
    length += 4;
  } else {
    const size_t name_length = std::strlen(host);
    if (name_length == 0 || name_length > kMaxSocksName) return 0;
    request[3] = 3;
    request[length++] = static_cast<uint8_t>(name_length);
    std::memcpy(request + length, host, name_length);
    length += static_cast<int>(name_length);
  }
  request[length++] = static_cast<uint8_t>((port >> 8) & 0xFF);
  request[length++] = static_cast<uint8_t>(port & 0xFF);
  if (!SendBytes(socket, request, length) || !ReceiveBytes(socket, reply, 4) || reply[1] != 0) {
    return 0;
  }
  // The bound address that follows is as long as its type says.
  int rest;
  switch (reply[3]) {
    case 1:
      rest = 4 + 2;
      break;
    case 4:
      rest = 16 + 2;
      break;
    case 3:
      if (!ReceiveBytes(socket, reply, 1)) return 0;
      rest = reply[0] + 2;
      break;
    default:
      return 0;
  }
  return ReceiveBytes(socket, reply, rest) ? 1 : 0;
}

int OpenConnection(const char* host, int port, ConnectionRecord* record, int framing,
                   bool handshake, int* code, char* text) {
  const bool fresh = record->id == 0;
  ProxySettings proxy;
  int32_t generation;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    if (!State().initialised) return Fail(code, text, Message::kNotInitialised);
    if (fresh) {
      *record = ConnectionRecord{};
      AssignMutexesLocked(record);
    }
    proxy = State().proxy;
    generation = State().generation;
    ++State().openings;
  }
  OpeningEnd opening_end;
  auto give_up = [&]() {
    record->socket.reset();
    if (fresh) {
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      RecycleMutexesLocked(record);
    }
    return 0;
  };

  int error = 0;
  int fd;
  if (proxy.type == kProxyTypeSocks5) {
    fd = ConnectWithRetries(proxy.host.c_str(), proxy.port, &error);
    if (fd < 0) {
      Fail(code, text, Message::kProxyConnectFailed, error);
      return give_up();
    }
    record->socket = std::make_shared<SocketHandle>(fd);
    if (!Socks5Connect(fd, host, port)) {
      Fail(code, text, Message::kProxyLinkFailed);
      return give_up();
    }
  } else {
    fd = ConnectWithRetries(host, port, &error);
    if (fd < 0) {
      Fail(code, text, Message::kCommunicationError, error);
      return give_up();
    }
    record->socket = std::make_shared<SocketHandle>(fd);
  }

  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    record->serial = ++State().serial_counter;
    record->port = port;
    record->framing = framing;
    record->last_receive_time = record->last_send_time = Clock().CalendarSeconds();
    std::memset(record->host, 0, sizeof record->host);
    if (host != nullptr) std::strncpy(record->host, host, kHostSize - 1);
  }
  if (handshake && !Handshake(record, code, text)) return give_up();

  SharedSocket replaced;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    LibraryState& s = State();
    // The library ended (and perhaps started again) while this connection was
    // opened: it belongs to no library any more.
    if (!s.initialised || s.generation != generation) {
      record->socket.reset();
      if (fresh) RecycleMutexesLocked(record);
      return Fail(code, text, Message::kNotInitialised);
    }
    if (!fresh) {
      // The handle may have been closed or deleted while the connection was
      // being opened (its id may even belong to a new connection by now):
      // storing the record would bring a dead handle back to life.
      ConnectionRecord old;
      if (!s.connections.FindRecord(record->id, &old) || old.functions != record->functions) {
        Fail(code, text, Message::kServerDisconnected);
        return give_up();
      }
      if (old.socket != record->socket) replaced = old.socket;
      if (!record->functions) CreateListsLocked(record);
    } else {
      record->id = AllocateIdLocked();
      CreateListsLocked(record);
      ++s.connection_count;
    }
    s.connections.StoreRecord(*record);
  }
  // The old connection of a reopened handle ends here; its descriptor closes
  // when the last copy that still holds it lets go.
  if (replaced) replaced->Shutdown();
  return 1;
}

int ReopenConnection(ConnectionRecord* record, int* code, char* text) {
  const std::string host = record->host;
  return OpenConnection(host.c_str(), record->port, record, record->framing, true, code, text);
}

}  // namespace vexa

using namespace vexa;

VEXA_API int VexaConnect(const char* host, int port, int* code, char* text, int handle) try {
  VexaInit(code, text);
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  ConnectionRecord record;
  if (CopyRecord(handle, &record)) {
    ResetSession(&record);
  } else {
    record = ConnectionRecord{};
  }
  if (!OpenConnection(host, port, &record, kFramingLong, true, code, text)) return -1;
  // What follows the handshake is best effort: the connection stands anyway.
  int ignored_code = 0;
  char ignored_text[kTextSize];
  if (record.keepalive_required) EnableKeepalive(record, &ignored_code, ignored_text);
  SendVersion(record, &ignored_code, ignored_text);
  if (record.keepalive_required) StartThreads();
  return record.id;
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaSetProxy(int type, const char* proxy_host, int proxy_port, const char* user,
                          const char* password, int* code, char* text) try {
  if (type != kProxyTypeSocks5) return Fail(code, text, Message::kUnsupportedProxyType);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ProxySettings& proxy = State().proxy;
  proxy.type = type;
  proxy.host = proxy_host != nullptr ? proxy_host : "";
  proxy.port = proxy_port;
  proxy.user = user != nullptr ? user : "";
  proxy.password = password != nullptr ? password : "";
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API void VexaClose(int handle, int exit_after) try {
  if (!IsInitialised()) return;
  CloseConnections(handle, exit_after);
} catch (...) {
}

VEXA_API int VexaReConnect(int handle, int* code, char* text) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    if (!State().connections.FindRecord(handle, &record)) {
      return Fail(code, text, Message::kInvalidId, handle);
    }
    if (record.socket) record.socket->Shutdown();
    record.socket.reset();
    ResetSession(&record);
    record.WipeCredentials();  // a reopened connection must log in again
    State().connections.StoreRecord(record);
  }
  if (!ReopenConnection(&record, code, text)) return 0;
  int ignored_code = 0;
  char ignored_text[kTextSize];
  if (record.keepalive_required) EnableKeepalive(record, &ignored_code, ignored_text);
  SendVersion(record, &ignored_code, ignored_text);

  // Announce again what the connection offered, in the order it was offered.
  struct Announced {
    std::shared_ptr<std::vector<int32_t>> list;
    int (*announce)(int32_t, int, int*, char*);
  };
  for (const Announced& a :
       {Announced{record.functions, RegisterFunction}, Announced{record.slots, RegisterSlot}}) {
    if (!a.list) continue;
    std::vector<int32_t> numbers;
    {
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      numbers.swap(*a.list);
    }
    for (int32_t number : numbers) {
      if (!a.announce(number, record.id, code, text)) {
        boost::lock_guard<boost::mutex> lock(GlobalMutex());
        *a.list = numbers;
        return 0;
      }
    }
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}
