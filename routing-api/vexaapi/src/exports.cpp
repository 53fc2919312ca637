// The eleven exports. Each call hands the routing library a code and a
// 300-byte text of its own, zeroed before the routing library sees them (it
// leaves them untouched on success, so nothing stale or uninitialised can be
// recorded), and records them as the calling thread's last error on failure.
#include "error_registry.h"
#include "vexaapi.h"
#include "vexaapi_settings.h"
#include "vexalib.h"

namespace {

// The error out-parameters of one export call, zeroed.
struct CallError {
  int code = 0;
  char text[vexaapi::kTextSize] = {};

  void Record() const { vexaapi::RecordError(code, text); }
};

// Routing-library arguments this layer always passes.
constexpr int kNewConnection = -1;     // VexaConnect: open a new handle
constexpr int kCloseOnly = 0;          // VexaClose: never stop the library
constexpr int kHandleFromAddress = 0;  // VexaSendMessage: handle from address word 0
constexpr int kReplyHook = -1;
constexpr int kPostHook = 0;
constexpr int kNoReplyWait = 0;
constexpr int kAddressPriority = -1;   // VexaSendMessage: priority from address word 6
constexpr int kCompressByDefault = 2;  // compress when the connection's default asks for it
constexpr int kWaitWithoutLimit = -1;

}  // namespace

VEXAAPI_EXTERN_C int VEXAInitialize(void) try {
  CallError error;
  int result = VexaInit(&error.code, error.text);
  if (result == 0) error.Record();
  return result;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAUninitialize(void) try {
  VexaExit();
  return 1;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAConnect(const char* host, int port, int /*reserved*/) try {
  CallError error;
  int handle = VexaConnect(host, port & 0xFFFF, &error.code, error.text, kNewConnection);
  if (handle == -1) {
    error.Record();
    return 0;
  }
  return handle;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAClose(int handle) try {
  VexaClose(handle, kCloseOnly);
  return 1;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXACloseSocket(int handle) try {
  VexaClose(handle, kCloseOnly);
  return 1;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXASend(int handle, unsigned short dest_no, unsigned short func_no,
                              const char* body, int length, unsigned char priority,
                              unsigned char reply) try {
  CallError error;
  int result;
  if (reply != 0) {
    RouteAddress address{};
    result = VexaGetHandle(handle, &address, &error.code, error.text);
    if (result != 0) {
      result = VexaSendMessage(body, length, &error.code, error.text, &address, kHandleFromAddress,
                               kReplyHook, kNoReplyWait, kAddressPriority, kCompressByDefault);
    }
  } else {
    result = VexaPostMessage(priority & 0xFF, dest_no & 0xFFFF, func_no & 0xFFFF, body, length,
                             &error.code, error.text, handle, kPostHook, kNoReplyWait,
                             kCompressByDefault);
  }
  if (result == 0) error.Record();
  return result;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAReceive(int handle, char* buffer, int capacity, int timeout_ms) try {
  CallError error;
  RouteAddress from{};
  int length = 0;
  int result = VexaReadMessage(buffer, capacity, &length, handle, &from, &error.code, error.text,
                               timeout_ms == 0 ? kWaitWithoutLimit : timeout_ms);
  if (result == 0) {
    error.Record();
    return -1;
  }
  return length;
} catch (...) {
  return -1;
}

VEXAAPI_EXTERN_C int VEXACheckDataArrived(int handle, int /*reserved*/) try {
  CallError error;
  int id = VexaCheckMessage(&error.code, error.text, handle, vexaapi::kCheckDataArrivedTimeoutMs);
  if (id > 0) return 1;
  error.Record();
  return 0;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXACheckNetState(int handle, int /*reserved*/) try {
  CallError error;
  int result = VexaPing(handle, &error.code, error.text);
  if (result == 0) error.Record();
  return result;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAGetLastError(int /*reserved*/, char* text, int /*reserved2*/) try {
  vexaapi::CopyLastErrorText(text);
  return 1;
} catch (...) {
  return 0;
}

VEXAAPI_EXTERN_C int VEXAGetHost(int, int, int port, int, int) try {
  return port & 0xFFFF;
} catch (...) {
  return 0;
}
