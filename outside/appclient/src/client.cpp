/*
 * Implements the client state declared in client.h: numbered connection slots, the handle
 * encoding, the tunable settings and the log. Init reserves an index and its connect time-out,
 * Connect or Reconnect builds a Link for it and sends the hello, Receive feeds that link's frames
 * into the shared PopQueue, and Pop and Send serve them back through handles that carry index,
 * serial and tag. Client::mu_ guards the slot map and counters, and each Slot's own mutex guards
 * its link and target; Connect holds neither while it dials. Close removes the slot before
 * shutting its link, so later calls by that index fail as unknown.
 */
#include "appclient/client.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "appclient/last_error.h"
#include "appclient/settings.h"

namespace appclient {
namespace {

constexpr uint32_t kHandleMagic = 0x48505041;  // "APPH"
constexpr int kDefaultConnectTimeoutS = 20;

// Layout written into APPHANDLE::opaque; the magic lets ReadHandle refuse a zeroed or foreign
// handle, and index with serial names one connection attempt.
struct HandleBytes {
  uint32_t magic;
  int32_t index;
  uint64_t serial;
  uint32_t tag;
};
static_assert(sizeof(APPHANDLE) == 64);
static_assert(sizeof(HandleBytes) <= sizeof(APPHANDLE));

// Atomic because they may be set while other threads read them through ReceiveSliceMs and
// SendStallMs.
std::atomic<int> receive_slice_ms{500};
std::atomic<int> send_stall_ms{10000};

// log_mu serializes SetLogFile with Log, so a line never goes to a half-changed name and lines
// from different threads do not interleave.
std::mutex log_mu;
std::string log_file;

}  // namespace

int ReceiveSliceMs() { return receive_slice_ms; }
void SetReceiveSliceMs(int ms) { receive_slice_ms = ms; }
int SendStallMs() { return send_stall_ms; }
void SetSendStallMs(int ms) { send_stall_ms = ms; }

void FillHandle(APPHANDLE* handle, const PeerHandle& peer) {
  HandleBytes bytes{kHandleMagic, peer.index, peer.serial, peer.tag};
  // Zeroing first leaves the bytes after HandleBytes defined rather than left over from an earlier
  // handle.
  std::memset(handle, 0, sizeof *handle);
  std::memcpy(handle->opaque, &bytes, sizeof bytes);
}

bool ReadHandle(const APPHANDLE* handle, PeerHandle* peer) {
  if (handle == nullptr) return false;
  HandleBytes bytes;
  // memcpy instead of a cast avoids depending on how opaque is aligned.
  std::memcpy(&bytes, handle->opaque, sizeof bytes);
  // A handle zeroed by App_Close carries no magic and fails here.
  if (bytes.magic != kHandleMagic) return false;
  *peer = {bytes.index, bytes.serial, bytes.tag};
  return true;
}

int Client::Init(int connect_timeout_s) {
  std::lock_guard<std::mutex> lock(mu_);
  // Indexes are never reused; once next_index_ reaches INT_MAX no more slots are made, which keeps
  // the increment from overflowing.
  if (next_index_ == INT_MAX) {
    SetLastError("no connection index left");
    return -1;
  }
  auto slot = std::make_shared<Slot>();
  // Example: 0 or a negative value gives 20 s, i.e. 20000 ms; above INT_MAX / 1000 (2147483 s) the
  // product would overflow int, so it is clamped to INT_MAX ms.
  int seconds = connect_timeout_s > 0 ? connect_timeout_s : kDefaultConnectTimeoutS;
  slot->connect_timeout_ms = seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
  int index = next_index_++;
  slots_[index] = std::move(slot);
  return index;
}

// Copies the shared_ptr out under mu_, so the slot outlives a concurrent Close that erases it from
// the map.
std::shared_ptr<Client::Slot> Client::Find(int index) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = slots_.find(index);
  return it == slots_.end() ? nullptr : it->second;
}

// The link at this index right now, or null; callers still check the serial, since Reconnect may
// have replaced it.
std::shared_ptr<Link> Client::LinkOf(int index) {
  std::shared_ptr<Slot> slot = Find(index);
  if (!slot) return nullptr;
  std::lock_guard<std::mutex> lock(slot->mu);
  return slot->link;
}

bool Client::Connect(int index, const char* host, uint16_t port, std::vector<int32_t> functions) {
  std::shared_ptr<Slot> slot = Find(index);
  if (!slot) {
    SetLastError("unknown connection index %d", index);
    return false;
  }
  if (host == nullptr) {
    SetLastError("no host given");
    return false;
  }
  // The hello body is a 2-byte count plus 4 bytes per function, e.g. 3 functions make 14 bytes,
  // and must fit APP_MAX_BODY like any frame body.
  if (functions.size() * 4 + 2 > APP_MAX_BODY) {
    SetLastError("too many function numbers: %zu", functions.size());
    return false;
  }
  int timeout_ms;
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    // A second Connect on a live index is refused; Reconnect takes the link out first so its own
    // Connect passes here.
    if (slot->link) {
      SetLastError("connection index %d is already connected", index);
      return false;
    }
    // The target is stored before dialing, so Reconnect can retry it even after this attempt
    // fails.
    slot->host = host;
    slot->port = port;
    slot->functions = functions;
    timeout_ms = slot->connect_timeout_ms;
  }
  uint64_t serial;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Each attempt gets a fresh serial under mu_, so handles from packets of an earlier link never
    // match the new one.
    serial = next_serial_++;
  }
  // Connect without holding the slot, so App_Close is never held up by it.
  std::shared_ptr<Link> link = Link::Connect(host, port, timeout_ms, serial);
  if (!link) {
    Log("connect %.100s:%u index %d failed", host, port, index);
    return false;
  }
  std::string hello = EncodeHello(functions.data(), static_cast<uint16_t>(functions.size()));
  // A failed hello send has already set the error and closed the new link, which is dropped
  // without entering the slot.
  if (!link->Send(FrameKind::kHello, 0, hello)) return false;
  std::lock_guard<std::mutex> lock(slot->mu);
  // The slot lock was released while dialing: if Close ran meanwhile or another Connect filled the
  // slot, this link is shut and discarded rather than replacing anything.
  if (slot->closed || slot->link) {
    link->Close();
    SetLastError("connection index %d was closed or connected meanwhile", index);
    return false;
  }
  slot->link = std::move(link);
  Log("connect %.100s:%u index %d ok", host, port, index);
  return true;
}

bool Client::Reconnect(int index) {
  std::shared_ptr<Slot> slot = Find(index);
  if (!slot) {
    SetLastError("unknown connection index %d", index);
    return false;
  }
  std::shared_ptr<Link> old;
  std::string host;
  uint16_t port;
  std::vector<int32_t> functions;
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    // An empty host means Connect has never stored a target for this index.
    if (slot->host.empty()) {
      SetLastError("connection index %d was never connected", index);
      return false;
    }
    // The old link leaves the slot under the lock but is closed outside it, waking a Receive
    // blocked on it; Connect then finds the slot empty.
    old = std::move(slot->link);
    host = slot->host;
    port = slot->port;
    functions = slot->functions;
  }
  if (old) old->Close();
  return Connect(index, host.c_str(), port, std::move(functions));
}

int Client::Receive(int index) {
  std::shared_ptr<Slot> slot = Find(index);
  if (!slot) {
    SetLastError("unknown connection index %d", index);
    return APP_RECV_BROKEN;
  }
  std::shared_ptr<Link> link;
  {
    // The link is copied under the slot lock and used without it, so Close can run meanwhile; the
    // shared_ptr keeps the socket open until this call returns.
    std::lock_guard<std::mutex> lock(slot->mu);
    link = slot->link;
  }
  if (!link) {
    SetLastError("connection index %d is not connected", index);
    return APP_RECV_BROKEN;
  }
  int rc = link->Receive(index, ReceiveSliceMs(), &queue_);
  if (rc == APP_RECV_BROKEN) Log("index %d broken", index);
  return rc;
}

int Client::Pop(APPHANDLE* handle, char* buffer, int size, int64_t timeout_ms) {
  if (buffer == nullptr || size <= 0) {
    SetLastError("no buffer to receive into");
    return -1;
  }
  // A packet of any connection may come out; 0 is returned both for a time-out and for a WakeAll
  // from Close.
  std::optional<Packet> packet = queue_.Pop(timeout_ms);
  if (!packet) return 0;
  // The packet has already left the queue, so one larger than the buffer is lost, not kept for a
  // bigger buffer.
  if (packet->body.size() > static_cast<size_t>(size)) {
    SetLastError("discarded a packet of %zu bytes: the buffer holds %d", packet->body.size(), size);
    return -1;
  }
  std::memcpy(buffer, packet->body.data(), packet->body.size());
  // The handle records the packet's origin so App_Send can reply on the same connection with the
  // same tag.
  if (handle != nullptr) FillHandle(handle, {packet->index, packet->serial, packet->tag});
  return static_cast<int>(packet->body.size());
}

bool Client::Send(const APPHANDLE* handle, const char* data, int length) {
  PeerHandle peer;
  if (!ReadHandle(handle, &peer)) {
    SetLastError("not a peer handle");
    return false;
  }
  if (data == nullptr || length <= 0 || length > APP_MAX_BODY) {
    SetLastError("nothing to send or too much: %d bytes", length);
    return false;
  }
  std::shared_ptr<Link> link = LinkOf(peer.index);
  // A serial mismatch means the index was reconnected after the packet arrived; the reply is
  // refused instead of going to the new connection.
  if (!link || link->serial() != peer.serial) {
    SetLastError("the connection of this peer is closed");
    return false;
  }
  return link->Send(FrameKind::kReply, peer.tag, std::string_view(data, length));
}

void Client::Close(int index) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = slots_.find(index);
    if (it == slots_.end()) return;
    // Erasing the slot first makes every later Find by this index fail, even before the link is
    // closed.
    slot = std::move(it->second);
    slots_.erase(it);
  }
  std::shared_ptr<Link> link;
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    // closed tells a Connect still dialing for this slot to discard its link.
    slot->closed = true;
    link = std::move(slot->link);
  }
  if (link) link->Close();
  // A Pop waiting on an empty queue returns empty-handed so its thread notices the close; packets
  // already queued stay for later Pops.
  queue_.WakeAll();
  Log("close index %d", index);
}

Client& TheClient() {
  // Never destroyed: a host thread may still be inside a call at exit.
  static Client* client = new Client;
  return *client;
}

void SetLogFile(const char* name) {
  std::lock_guard<std::mutex> lock(log_mu);
  // Null turns logging off, since Log writes nothing while the name is empty.
  log_file = name == nullptr ? "" : name;
}

void Log(const char* format, ...) {
  std::lock_guard<std::mutex> lock(log_mu);
  if (log_file.empty()) return;
  // Opened and closed per line, so fclose has flushed each line before Log returns.
  FILE* file = std::fopen(log_file.c_str(), "a");
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace appclient
