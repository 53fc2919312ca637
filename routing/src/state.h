// Process-wide state of the library: the connection records, the tables that
// hold them, the free lists and counters, and the locks.
//
// Locks and their order: a connection's send or receive mutex may be held
// while the global mutex is taken (the receive path re-checks its record that
// way); the global mutex is never held while a send or receive mutex is
// taken. No socket I/O happens under the global mutex.
//
// Every I/O path works on a copy of its record: it copies the record out
// (CopyRecord), does its I/O holding only the connection's send or receive
// mutex, and writes back only through RefreshRecord under the global mutex.
#pragma once

#include <boost/thread/mutex.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "socket_handle.h"

namespace vexa {

inline constexpr int kFramingNone = 0;  // new or accepted handle
inline constexpr int kFramingLong = 1;
inline constexpr int kFramingShort = 2;

inline constexpr int kKeyMaterialSize = 30;
inline constexpr int kHostSize = 100;      // 99 characters and a NUL
inline constexpr int kQueueTextSize = 25;  // user and password: 24 characters and a NUL

using FunctionList = std::vector<int32_t>;
using SlotList = std::vector<int32_t>;
using FileList = std::vector<std::string>;

// One handle's record. Kept by value in the ConnectionTable and copied whole in
// and out. The socket and the three lists are shared by every copy (their
// contents are guarded by the global mutex).
struct ConnectionRecord {
  ConnectionRecord() = default;
  ConnectionRecord(const ConnectionRecord&) = default;
  ConnectionRecord& operator=(const ConnectionRecord&) = default;
  // Every copy holds the queue password, so every copy wipes it as it goes.
  ~ConnectionRecord() { WipeCredentials(); }
  // Forgets the queue login: logged-in flag, user and password.
  void WipeCredentials();

  int32_t id = 0;  // 1 or more once in the table; 0 while a connection is opened
  SharedSocket socket;
  uint32_t peer_words[5] = {};     // source words of the last data or attach reply read
  uint32_t address_words[5] = {};  // the connection address, from the key exchange
  int32_t cipher_type = 0;
  int32_t encryption_on = 0;
  int32_t port = 0;
  uint8_t logged_in = 0;
  char user[kQueueTextSize] = {};
  char password[kQueueTextSize] = {};
  char host[kHostSize] = {};
  uint8_t key_material[kKeyMaterialSize] = {};
  int32_t hook = 0;           // hook of the last error reply read
  int32_t peer_priority = 0;  // priority of the last message read
  // Pooled. Every copy shares them: a pair goes back to the pool only when no
  // other copy (a reader or sender still at work) holds it.
  std::shared_ptr<boost::mutex> send_mutex;
  std::shared_ptr<boost::mutex> receive_mutex;
  int32_t keepalive_required = 0;
  int32_t compression_default = 0;
  int32_t ping_interval = 0;      // seconds
  int64_t last_receive_time = 0;  // calendar seconds
  int64_t last_send_time = 0;     // calendar seconds
  int32_t ping_outstanding = 0;
  int32_t location_word1 = 0;
  int32_t framing = kFramingNone;
  int32_t location_word2 = 0;
  int32_t disconnected = 0;
  std::shared_ptr<FunctionList> functions;
  std::shared_ptr<SlotList> slots;
  std::shared_ptr<FileList> files;
  uint8_t keepalive_active = 0;
  int32_t serial = 0;  // a new value for every socket opened into the record

  int fd() const { return FdOf(socket); }
};

// The keyed table of records, in ascending id order.
class ConnectionTable {
 public:
  using Map = std::map<int32_t, ConnectionRecord>;
  virtual ~ConnectionTable() = default;

  bool FindRecord(int32_t id, ConnectionRecord* out) const;
  // The table's own record of `id`, or nullptr; valid until the table changes.
  ConnectionRecord* Find(int32_t id);
  void StoreRecord(const ConnectionRecord& record);
  void EraseRecord(int32_t id);
  void Clear() { records_.clear(); }
  size_t size() const { return records_.size(); }
  Map::const_iterator begin() const { return records_.begin(); }
  Map::const_iterator end() const { return records_.end(); }

 private:
  Map records_;
};

struct ListenEntry {
  int32_t id = 0;
  SharedSocket socket;
};

// Listening handles; entries are never removed.
class ListenTable {
 public:
  using Map = std::map<int32_t, ListenEntry>;
  virtual ~ListenTable() = default;

  bool Find(int32_t id, ListenEntry* out) const;
  void Insert(const ListenEntry& entry) { entries_[entry.id] = entry; }
  Map::const_iterator begin() const { return entries_.begin(); }
  Map::const_iterator end() const { return entries_.end(); }

 private:
  Map entries_;
};

struct ProxySettings {
  int type = 0;  // 0 none, 3 SOCKS5 (stays 3 once set)
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

using CertifyHandler = int (*)(void* body, int* length);

// Everything below is guarded by GlobalMutex().
struct LibraryState {
  bool initialised = false;
  ConnectionTable connections;
  ListenTable listeners;
  std::deque<int32_t> free_ids;  // oldest first
  int32_t id_counter = 0;        // last id handed out; ids start at 1
  std::deque<std::shared_ptr<boost::mutex>> free_mutexes;
  int32_t connection_count = 0;
  // Connections being opened: each counts as a user of the library, so a
  // close of the last connection does not end the library under it.
  int32_t openings = 0;
  // Counts VexaInit calls that started the library: an opening that began
  // before an exit sees a different value and stores nothing.
  int32_t generation = 0;
  int32_t serial_counter = 0;
  int32_t post_sequence = 0;
  ProxySettings proxy;
  CertifyHandler certify_data_handler = nullptr;
  CertifyHandler certify_check_handler = nullptr;
  cipher::KeyHandle* key_pair = nullptr;
  uint8_t public_key[256] = {};
  uint16_t public_key_length = 0;
  // Keepalive bookkeeping of the background threads.
  std::deque<std::pair<int32_t, bool>> ping_queue;  // {id, answer wanted}
  std::set<int32_t> pending_pings;
  int32_t current_ping_id = -1;  // -1: no keepalive send under way
  int32_t current_ping_serial = 0;
  int64_t ping_start_time = 0;
  // Sockets of deleted handles: VexaDelHandle does not close them.
  std::vector<SharedSocket> detached_sockets;
};

boost::mutex& GlobalMutex();
// The process-wide state; the caller holds GlobalMutex().
LibraryState& State();

// --- Helpers that expect the caller to hold GlobalMutex() ----------------

// The oldest id of the free-id queue, else the next counter value.
int32_t AllocateIdLocked();
// Gives `record` a send and a receive mutex, reusing freed ones first.
void AssignMutexesLocked(ConnectionRecord* record);
// Puts `record`'s mutexes at the end of the free-mutex list, each only when
// `record` holds the last reference to it; clears the record's pointers.
void RecycleMutexesLocked(ConnectionRecord* record);
// Creates the record's three lists.
void CreateListsLocked(ConnectionRecord* record);
// Enters a new `record` in the table with its mutexes, lists and a fresh id,
// and counts it; returns the id.
int32_t AddRecordLocked(ConnectionRecord* record);
// The write-back check: replaces `*copy` with the table's current record of
// the same id when that record has the same serial, a socket and is not
// marked disconnected; returns false (and leaves `*copy`) otherwise.
bool RefreshRecord(ConnectionRecord* copy);
// The table's record that RefreshRecord would copy into `copy`, for a
// write-back of a few fields in place; nullptr when RefreshRecord would fail.
ConnectionRecord* LiveRecordLocked(const ConnectionRecord& copy);
// Closes the connection `id` (> 0) or every connection (-1): shuts its socket
// down, empties its lists, removes it, recycles its id and mutexes and lowers
// the connection count. Returns the connection count left (never below 0).
int CloseConnectionsLocked(int32_t id);

// --- Helpers that take GlobalMutex() themselves --------------------------

bool CopyRecord(int32_t id, ConnectionRecord* out);
void StoreRecord(const ConnectionRecord& record);
// Closes connections as above; when none is left and `exit_after` is 1,
// ends the library (VexaExit).
void CloseConnections(int32_t id, int exit_after);
bool IsInitialised();

}  // namespace vexa
