#include "state.h"

#include <string.h>

#include <boost/thread/locks.hpp>
#include <vector>

namespace vexa {

void ConnectionRecord::WipeCredentials() {
  logged_in = 0;
  // explicit_bzero: a plain memset of memory about to die may be left out.
  explicit_bzero(user, sizeof user);
  explicit_bzero(password, sizeof password);
}

bool ConnectionTable::FindRecord(int32_t id, ConnectionRecord* out) const {
  auto it = records_.find(id);
  if (it == records_.end()) return false;
  if (out != nullptr) *out = it->second;
  return true;
}

ConnectionRecord* ConnectionTable::Find(int32_t id) {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

void ConnectionTable::StoreRecord(const ConnectionRecord& record) { records_[record.id] = record; }

void ConnectionTable::EraseRecord(int32_t id) { records_.erase(id); }

bool ListenTable::Find(int32_t id, ListenEntry* out) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  if (out != nullptr) *out = it->second;
  return true;
}

// Both live for the life of the process: background threads may still touch
// them while static objects are destroyed at exit.
boost::mutex& GlobalMutex() {
  static auto* mu = new boost::mutex;
  return *mu;
}

LibraryState& State() {
  static auto* state = new LibraryState;
  return *state;
}

int32_t AllocateIdLocked() {
  LibraryState& s = State();
  if (!s.free_ids.empty()) {
    int32_t id = s.free_ids.front();
    s.free_ids.pop_front();
    return id;
  }
  return ++s.id_counter;
}

void AssignMutexesLocked(ConnectionRecord* record) {
  LibraryState& s = State();
  auto take = [&s]() {
    if (s.free_mutexes.empty()) return std::make_shared<boost::mutex>();
    std::shared_ptr<boost::mutex> mu = s.free_mutexes.front();
    s.free_mutexes.pop_front();
    return mu;
  };
  record->send_mutex = take();
  record->receive_mutex = take();
}

void RecycleMutexesLocked(ConnectionRecord* record) {
  LibraryState& s = State();
  // A copy elsewhere may still be inside a send or receive under this mutex;
  // a new connection given it would wait behind that. Such a mutex is left to
  // die with its last copy. A count of 1 cannot grow meanwhile: no other copy
  // exists to copy from.
  for (std::shared_ptr<boost::mutex>* mu : {&record->send_mutex, &record->receive_mutex}) {
    if (*mu && mu->use_count() == 1) s.free_mutexes.push_back(*mu);
    mu->reset();
  }
}

void CreateListsLocked(ConnectionRecord* record) {
  record->functions = std::make_shared<FunctionList>();
  record->slots = std::make_shared<SlotList>();
  record->files = std::make_shared<FileList>();
}

int32_t AddRecordLocked(ConnectionRecord* record) {
  AssignMutexesLocked(record);
  CreateListsLocked(record);
  record->id = AllocateIdLocked();
  LibraryState& s = State();
  s.connections.StoreRecord(*record);
  ++s.connection_count;
  return record->id;
}

ConnectionRecord* LiveRecordLocked(const ConnectionRecord& copy) {
  ConnectionRecord* current = State().connections.Find(copy.id);
  if (current == nullptr || current->serial != copy.serial || current->fd() < 0 ||
      current->disconnected != 0) {
    return nullptr;
  }
  return current;
}

bool RefreshRecord(ConnectionRecord* copy) {
  // Compared in the table, so a record that passes is copied once.
  const ConnectionRecord* current = LiveRecordLocked(*copy);
  if (current == nullptr) return false;
  *copy = *current;
  return true;
}

namespace {

void CloseOneLocked(ConnectionRecord* record) {
  LibraryState& s = State();
  if (record->socket) record->socket->Shutdown();
  // Copies held by other threads keep the lists alive but see them empty.
  if (record->functions) record->functions->clear();
  if (record->slots) record->slots->clear();
  if (record->files) record->files->clear();
  --s.connection_count;
  s.free_ids.push_back(record->id);
  RecycleMutexesLocked(record);
}

}  // namespace

int CloseConnectionsLocked(int32_t id) {
  LibraryState& s = State();
  if (id > 0) {
    ConnectionRecord record;
    if (s.connections.FindRecord(id, &record)) {
      s.connections.EraseRecord(id);
      CloseOneLocked(&record);
    }
  } else if (id == -1) {
    std::vector<int32_t> ids;
    for (const auto& entry : s.connections) ids.push_back(entry.first);
    for (int32_t each : ids) {
      ConnectionRecord record;
      s.connections.FindRecord(each, &record);
      s.connections.EraseRecord(each);
      CloseOneLocked(&record);
    }
  }
  if (s.connection_count < 0) s.connection_count = 0;
  return s.connection_count;
}

bool CopyRecord(int32_t id, ConnectionRecord* out) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return State().connections.FindRecord(id, out);
}

void StoreRecord(const ConnectionRecord& record) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  State().connections.StoreRecord(record);
}

bool IsInitialised() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return State().initialised;
}

}  // namespace vexa
