/*
 * Announces function and slot numbers to the routing server and keeps each connection's lists in
 * step. Every export goes through Announce, which copies one record or all of them under the
 * global mutex. AnnounceOne then checks that functions and slots are not mixed, sends a control
 * frame carrying the number, and changes the list only after a successful send. VexaBlind and
 * VexaLight first collect (number, id) pairs, then run the unregister or register step once per
 * pair.
 */
#include "registration.h"

#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cstring>
#include <utility>
#include <vector>

#include "coding.h"
#include "errors.h"
#include "handshake.h"
#include "state.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {
namespace {

enum class Announcement { kRegisterFunction, kUnregisterFunction, kRegisterSlot };

uint16_t TypeOf(Announcement what) {
  switch (what) {
    case Announcement::kRegisterFunction:
      return kRegisterFunction;
    case Announcement::kUnregisterFunction:
      return kUnregisterFunction;
    case Announcement::kRegisterSlot:
      return kRegisterSlot;
  }
  // Only a value outside the three enumerators reaches here.
  return 0;
}

bool NonEmpty(const std::shared_ptr<std::vector<int32_t>>& list) { return list && !list->empty(); }

int AnnounceOne(ConnectionRecord& record, Announcement what, int32_t number, int* code,
                char* text) {
  {
    // The exclusion check runs under the global mutex, but the lock is dropped before the send, so
    // the check, the send and the list update are three separate steps.
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    if (what == Announcement::kRegisterFunction && NonEmpty(record.slots)) {
      return Fail(code, text, Message::kRegisteredAsSlot);
    }
    if (what == Announcement::kRegisterSlot && NonEmpty(record.functions)) {
      return Fail(code, text, Message::kRegisteredAsService);
    }
  }
  Frame frame;
  // The body is one 4-byte word, the number itself.
  FillControlHeader(record, TypeOf(what), 4, &frame.header);
  PutWord(frame.body, 0, number);
  if (!SendFrame(record, &frame, code, text)) return 0;

  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  switch (what) {
    case Announcement::kRegisterFunction:
      // Registering a number twice pushes it twice; a record whose list pointer is null records
      // nothing.
      if (record.functions) record.functions->push_back(number);
      break;
    case Announcement::kUnregisterFunction:
      // std::erase drops every copy of the number, so one unregister undoes any number of
      // registers.
      if (record.functions) std::erase(*record.functions, number);
      break;
    case Announcement::kRegisterSlot:
      if (record.slots) record.slots->push_back(number);
      break;
  }
  return 1;
}

int Announce(Announcement what, int32_t number, int handle, int* code, char* text) {
  // Only -1 means every connection; 0 and any other negative value is an invalid id.
  if (handle == 0 || handle < -1) return Fail(code, text, Message::kInvalidId, handle);
  std::vector<ConnectionRecord> records;
  if (handle > 0) {
    ConnectionRecord record;
    if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
    records.push_back(record);
  } else {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // Records are copied under the lock, so the sends below run on copies with the mutex released.
    for (const auto& entry : State().connections) records.push_back(entry.second);
  }
  for (ConnectionRecord& record : records) {
    // The first failure stops the loop with that failure's code and text; connections handled
    // before it stay announced.
    if (!AnnounceOne(record, what, number, code, text)) return 0;
  }
  return 1;
}

// VexaBlind and VexaLight: every (function, connection) pair of one
// connection (handle > 0) or of all, withdrawn or announced again in order.
int ForEachFunction(int handle, int (*step)(int32_t, int, int*, char*), int* code, char* text) {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    const ConnectionTable& table = State().connections;
    auto collect = [&pairs](const ConnectionRecord& record) {
      if (!record.functions) return;
      for (int32_t number : *record.functions) pairs.emplace_back(number, record.id);
    };
    // Unlike Announce, any handle of 0 or less takes every connection here.
    if (handle > 0) {
      ConnectionRecord record;
      if (!table.FindRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
      collect(record);
    } else {
      for (const auto& entry : table) collect(entry.second);
    }
  }
  // The pairs are collected first, so the list updates each step makes cannot disturb this loop;
  // each step names its connection by id and copies its record again.
  for (const auto& [number, id] : pairs) {
    if (!step(number, id, code, text)) return 0;
  }
  return 1;
}

}  // namespace

int RegisterFunction(int32_t number, int handle, int* code, char* text) {
  return Announce(Announcement::kRegisterFunction, number, handle, code, text);
}

int UnregisterFunction(int32_t number, int handle, int* code, char* text) {
  return Announce(Announcement::kUnregisterFunction, number, handle, code, text);
}

int RegisterSlot(int32_t number, int handle, int* code, char* text) {
  // VexaAddSlot calls straight in, so the initialisation check lives here, while the function
  // exports check before calling.
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  return Announce(Announcement::kRegisterSlot, number, handle, code, text);
}

}  // namespace vexa

using namespace vexa;

// The function try block turns any exception into FailOnException's result, so none leaves the
// exported call.
VEXA_API int VexaAddFunction(int number, int* code, char* text, int handle) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  return RegisterFunction(number, handle, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaDelFunction(int number, int* code, char* text, int handle) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  return UnregisterFunction(number, handle, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaAddSlot(int number, int* code, char* text, int handle) try {
  return RegisterSlot(number, handle, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaBlind(int* code, char* text, int handle) try {
  return ForEachFunction(handle, UnregisterFunction, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaLight(int* code, char* text, int handle) try {
  return ForEachFunction(handle, RegisterFunction, code, text);
} catch (...) {
  return FailOnException(code, text);
}
