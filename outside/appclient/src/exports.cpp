/*
 * C entry points of the library: each forwards to the process-wide Client or to the last-error
 * store, converting between the C argument types and the client's. Every body sits in a function
 * try block, so no C++ exception crosses into the calling program; the caught case returns the
 * function's failure value or, for void functions, nothing. Unnamed parameters exist for the
 * signature only and are not read. App_Pop2, App_Send2, App_Transmit and App_Recv are thin
 * wrappers over the basic calls.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appclient/client.h"
#include "appclient/last_error.h"
#include "vexaappdll.h"

namespace {

constexpr unsigned short kVersion = 0x0100;

// 0xFFFFFFFF, or anything larger where unsigned long is wider, means no limit (-1); e.g. 250 stays
// 250 ms.
int64_t PopTimeout(unsigned long timeout_ms) {
  return timeout_ms >= 0xFFFFFFFFul ? -1 : static_cast<int64_t>(timeout_ms);
}

}  // namespace

extern "C" {

int App_Init(int connect_timeout_s, int, void*) try {
  return appclient::TheClient().Init(connect_timeout_s);
} catch (...) {
  return -1;
}

bool App_Connect(int index, char* host, short port, unsigned short count, void* function_numbers,
                 int) try {
  // A count with no array is refused; a zero count needs no array.
  if (count > 0 && function_numbers == nullptr) {
    appclient::SetLastError("no function numbers given");
    return false;
  }
  std::vector<int32_t> functions(count);
  // Copies the caller's numbers into an owned vector, which the slot keeps for Reconnect.
  if (count > 0) std::memcpy(functions.data(), function_numbers, count * sizeof(int32_t));
  // port arrives as a signed short; the cast reads its bits as unsigned, so -1 becomes 65535 and
  // ports above 32767 survive.
  return appclient::TheClient().Connect(index, host, static_cast<uint16_t>(port),
                                        std::move(functions));
} catch (...) {
  return false;
}

int iApp_Recv(int index) try { return appclient::TheClient().Receive(index); } catch (...) {
  return -1;
}

int App_Pop(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) try {
  return appclient::TheClient().Pop(handle, buffer, size, PopTimeout(timeout_ms));
} catch (...) {
  return -1;
}

bool App_Send(APPHANDLE* handle, char* data, int length) try {
  return appclient::TheClient().Send(handle, data, length);
} catch (...) {
  return false;
}

void App_Close(int index, APPHANDLE* handle) try {
  appclient::TheClient().Close(index);
  // Zeroing the caller's handle makes ReadHandle refuse it afterwards.
  if (handle != nullptr) std::memset(handle, 0, sizeof *handle);
} catch (...) {
}

void App_GetLastError(char* text) try { appclient::CopyLastError(text); } catch (...) {
}

unsigned short App_GetVer(void) try { return kVersion; } catch (...) {
  return -1;
}

// True for any count of queued packets, including 0 after an idle slice; false for a broken link
// or an unknown frame.
bool App_Recv(int index) try { return iApp_Recv(index) >= 0; } catch (...) {
  return false;
}

bool App_ReConnect(int index, int) try {
  return appclient::TheClient().Reconnect(index);
} catch (...) {
  return false;
}

bool App_RecvDone(char*, short, unsigned short, unsigned short* pending) try {
  // Only the queue length is reported, clamped to 0xFFFF to fit unsigned short.
  if (pending == nullptr) return false;
  size_t waiting = appclient::TheClient().Pending();
  *pending = static_cast<unsigned short>(waiting > 0xFFFF ? 0xFFFF : waiting);
  return true;
} catch (...) {
  return false;
}

int App_Pop2(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) try {
  return App_Pop(handle, buffer, size, timeout_ms);
} catch (...) {
  return -1;
}

bool App_Send2(APPHANDLE* handle, char* data, int length, int, int) try {
  return App_Send(handle, data, length);
} catch (...) {
  return false;
}

bool App_Transmit(APPHANDLE* handle, char* data, int length, int, unsigned short) try {
  return App_Send(handle, data, length);
} catch (...) {
  return false;
}

void App_SetLogFileName(char* file_name) try { appclient::SetLogFile(file_name); } catch (...) {
}

void App_GetUserHandle(APPHANDLE* handle, char* text) try {
  if (text == nullptr) return;
  appclient::PeerHandle peer;
  // An unreadable handle gives an empty string rather than leaving the caller's text untouched.
  if (!appclient::ReadHandle(handle, &peer)) {
    text[0] = '\0';
    return;
  }
  // Example: index 3 and tag 17 give "3:17", truncated to APP_USER_TEXT_SIZE.
  std::snprintf(text, APP_USER_TEXT_SIZE, "%d:%u", peer.index, peer.tag);
} catch (...) {
}

int App_GetConnectIndex(APPHANDLE* handle) try {
  appclient::PeerHandle peer;
  // -1 marks a null or unfilled handle; Init never hands out an index below 1.
  return appclient::ReadHandle(handle, &peer) ? peer.index : -1;
} catch (...) {
  return -1;
}

}  // extern "C"
