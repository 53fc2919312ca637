// Library start and end, and the exports that only read or write record
// fields.
#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "errors.h"
#include "settings.h"
#include "state.h"
#include "threads.h"
#include "vexalib.h"

namespace vexa {

void CloseConnections(int32_t id, int exit_after) {
  int left;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // A connection still being opened is a user of the library too.
    left = CloseConnectionsLocked(id) + State().openings;
  }
  // VexaExit takes the global mutex itself, so it runs after the lock is gone.
  if (left == 0 && exit_after == 1) VexaExit();
}

}  // namespace vexa

using namespace vexa;

VEXA_API int VexaInit(int* code, char* text) try {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  if (s.initialised) return 1;
  LoadSettingsFromEnvironment();
  if (!cipher::Initialize()) return Fail(code, text, Message::kNotInitialised);
  cipher::KeyHandle* key_pair = cipher::_cs_gen_keypair();
  if (key_pair == nullptr) {
    cipher::Shutdown();
    return Fail(code, text, Message::kNotInitialised);
  }
  std::memset(s.public_key, 0, sizeof s.public_key);
  s.public_key_length = static_cast<uint16_t>(cipher::_cs_put_pubkey(key_pair, s.public_key));
  s.key_pair = key_pair;
  s.initialised = true;
  ++s.generation;
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API void VexaExit(void) try {
  if (!IsInitialised()) return;
  RequestThreadsExit();
  // The keepalive thread sleeps on the semaphore: one unit wakes it to see the
  // exit flag (an empty queue sends nothing).
  PingSemaphore().Release(1);
  // Waits for the threads to end, at most the exit wait; without threads
  // there is nothing to wait for.
  if (ThreadsStarted()) WaitForModuleCount(0, Timings().exit_wait_ms);
  CloseConnections(-1, 0);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  s.initialised = false;
  cipher::_cs_close_keyhandle(s.key_pair);
  s.key_pair = nullptr;
  s.public_key_length = 0;
  cipher::Shutdown();
} catch (...) {
}

VEXA_API int VexaNewHandle(void) try {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  record.framing = kFramingNone;
  return AddRecordLocked(&record);
} catch (...) {
  return 0;
}

VEXA_API int VexaDelHandle(int id) try {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  ConnectionRecord record;
  if (!s.connections.FindRecord(id, &record)) return 0;
  s.connections.EraseRecord(id);
  RecycleMutexesLocked(&record);
  if (record.functions) record.functions->clear();
  if (record.slots) record.slots->clear();
  if (record.files) record.files->clear();
  // Deleting a handle does not close its connection: the socket stays open.
  if (record.socket) s.detached_sockets.push_back(record.socket);
  return 1;
} catch (...) {
  return 0;
}

VEXA_API int VexaGetHandleInfo(int id, int* w1, int* w2, int* w3, int* w4, int* w5) try {
  ConnectionRecord record;
  if (!CopyRecord(id, &record)) return 0;
  int* outs[5] = {w1, w2, w3, w4, w5};
  for (int i = 0; i < 5; ++i) {
    if (outs[i] != nullptr) *outs[i] = static_cast<int>(record.address_words[i]);
  }
  return 1;
} catch (...) {
  return 0;
}

VEXA_API int VexaSetLocation(int id, int a, int b) try {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  if (!State().connections.FindRecord(id, &record)) return 0;
  record.location_word1 = a;
  record.location_word2 = b;
  State().connections.StoreRecord(record);
  return 1;
} catch (...) {
  return 0;
}

VEXA_API int VexaGetLocation(int id, int* a, int* b) try {
  ConnectionRecord record;
  if (!CopyRecord(id, &record)) return 0;
  if (a != nullptr) *a = record.location_word1;
  if (b != nullptr) *b = record.location_word2;
  return 1;
} catch (...) {
  return 0;
}

VEXA_API void Vexaalltrim(char* text) try {
  if (text == nullptr) return;
  size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] == ' ') --end;
  text[end] = '\0';
  size_t start = 0;
  while (text[start] == ' ') ++start;
  if (start > 0) std::memmove(text, text + start, end - start + 1);
} catch (...) {
}

VEXA_API void Vexatime2str(time_t t, char* out) try {
  if (out == nullptr) return;
  struct tm local {};
  bool converted;
  {
    boost::lock_guard<boost::mutex> lock(ModuleMutex());
    converted = localtime_r(&t, &local) != nullptr;
  }
  if (!converted) {
    out[0] = '\0';
    return;
  }
  char formatted[64];
  std::snprintf(formatted, sizeof formatted, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The caller's buffer holds 20 bytes: every four-digit year fits.
  size_t length = std::min<size_t>(std::strlen(formatted), 19);
  std::memcpy(out, formatted, length);
  out[length] = '\0';
} catch (...) {
}
