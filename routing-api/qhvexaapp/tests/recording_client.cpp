/*
 * Stands in for the application-layer client at link time. Each extern "C" function writes its
 * name and arguments into recording::last_call and returns a value taken from
 * recording::next_result. A test sets next_result before a call and reads last_call after it.
 * Boolean functions return whether next_result is non-zero, integer ones return it cast to their
 * type, and void ones ignore it.
 */
#include "recording_client.h"

#include <cstdint>
#include <sstream>
#include <type_traits>

#include "vexaappdll.h"

namespace recording {

// Only the latest call is kept, formatted as name(arg,arg,...), for example App_ReConnect(3,4);
// each call overwrites the one before.
std::string last_call;
long next_result = 0;

namespace {

// A pointer prints as 0x and its address in lowercase hex, so a char* shows its address and not
// its text; every other argument goes through std::to_string.
template <typename T>
std::string Arg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    std::ostringstream out;
    out << "0x" << std::hex << reinterpret_cast<uintptr_t>(value);
    return out.str();
  } else {
    return std::to_string(value);
  }
}

template <typename... Args>
void Record(const char* name, Args... args) {
  std::string call = std::string(name) + "(";
  // The fold runs left to right and puts a comma before every argument but the first, so a call
  // with no arguments gives App_GetVer().
  bool first = true;
  ((call += first ? "" : ",", call += Arg(args), first = false), ...);
  last_call = call + ")";
}

}  // namespace
}  // namespace recording

using recording::next_result;
using recording::Record;

extern "C" {

void App_Close(int a, APPHANDLE* b) { Record("App_Close", a, b); }
bool App_Connect(int a, char* b, short c, unsigned short d, void* e, int f) {
  Record("App_Connect", a, b, c, d, e, f);
  return next_result != 0;
}
int App_GetConnectIndex(APPHANDLE* a) {
  Record("App_GetConnectIndex", a);
  return static_cast<int>(next_result);
}
void App_GetLastError(char* a) { Record("App_GetLastError", a); }
void App_GetUserHandle(APPHANDLE* a, char* b) { Record("App_GetUserHandle", a, b); }
unsigned short App_GetVer(void) {
  Record("App_GetVer");
  return static_cast<unsigned short>(next_result);
}
int App_Init(int a, int b, void* c) {
  Record("App_Init", a, b, c);
  return static_cast<int>(next_result);
}
int App_Pop2(APPHANDLE* a, char* b, int c, unsigned long d) {
  Record("App_Pop2", a, b, c, d);
  return static_cast<int>(next_result);
}
int App_Pop(APPHANDLE* a, char* b, int c, unsigned long d) {
  Record("App_Pop", a, b, c, d);
  return static_cast<int>(next_result);
}
bool App_ReConnect(int a, int b) {
  Record("App_ReConnect", a, b);
  return next_result != 0;
}
bool App_Recv(int a) {
  Record("App_Recv", a);
  return next_result != 0;
}
bool App_RecvDone(char* a, short b, unsigned short c, unsigned short* d) {
  Record("App_RecvDone", a, b, c, d);
  return next_result != 0;
}
bool App_Send2(APPHANDLE* a, char* b, int c, int d, int e) {
  Record("App_Send2", a, b, c, d, e);
  return next_result != 0;
}
bool App_Send(APPHANDLE* a, char* b, int c) {
  Record("App_Send", a, b, c);
  return next_result != 0;
}
void App_SetLogFileName(char* a) { Record("App_SetLogFileName", a); }
bool App_Transmit(APPHANDLE* a, char* b, int c, int d, unsigned short e) {
  Record("App_Transmit", a, b, c, d, e);
  return next_result != 0;
}
int iApp_Recv(int a) {
  Record("iApp_Recv", a);
  return static_cast<int>(next_result);
}

}  // extern "C"
