/*
 * Gives every client function an extern "C" export whose body is a function-try-block, so no C++
 * exception leaves through the C interface. Normally each export returns the client's result as
 * is. If anything is thrown, bool exports give false, int and unsigned short exports give 0, and
 * void exports return silently. No export depends on another having run first.
 */
#include "qhvexaapp.h"

extern "C" {

void QH_App_Close(int index, APPHANDLE* handle) try { App_Close(index, handle); } catch (...) {
}

bool QH_App_Connect(int index, char* host, short port, unsigned short count, void* function_numbers,
                    int flags) try {
  return App_Connect(index, host, port, count, function_numbers, flags);
} catch (...) {
  return false;
}

// A 0 after an exception cannot be told apart from a client result of 0.
int QH_App_GetConnectIndex(APPHANDLE* handle) try {
  return App_GetConnectIndex(handle);
} catch (...) {
  return 0;
}

void QH_App_GetLastError(char* text) try { App_GetLastError(text); } catch (...) {
}

void QH_App_GetUserHandle(APPHANDLE* handle, char* text) try {
  App_GetUserHandle(handle, text);
} catch (...) {
}

unsigned short QH_App_GetVer(void) try { return App_GetVer(); } catch (...) {
  return 0;
}

int QH_App_Init(int a, int b, void* c) try { return App_Init(a, b, c); } catch (...) {
  return 0;
}

int QH_App_Pop2(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) try {
  return App_Pop2(handle, buffer, size, timeout_ms);
} catch (...) {
  return 0;
}

// A 0 after an exception looks to the caller like an empty result, as it does for Pop2 and
// iQH_App_Recv.
int QH_App_Pop(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) try {
  return App_Pop(handle, buffer, size, timeout_ms);
} catch (...) {
  return 0;
}

bool QH_App_ReConnect(int index, int flags) try {
  return App_ReConnect(index, flags);
} catch (...) {
  return false;
}

bool QH_App_Recv(int index) try { return App_Recv(index); } catch (...) {
  return false;
}

bool QH_App_RecvDone(char* a, short b, unsigned short c, unsigned short* d) try {
  return App_RecvDone(a, b, c, d);
} catch (...) {
  return false;
}

bool QH_App_Send2(APPHANDLE* handle, char* data, int length, int a, int b) try {
  return App_Send2(handle, data, length, a, b);
} catch (...) {
  return false;
}

bool QH_App_Send(APPHANDLE* handle, char* data, int length) try {
  return App_Send(handle, data, length);
} catch (...) {
  return false;
}

void QH_App_SetLogFileName(char* file_name) try { App_SetLogFileName(file_name); } catch (...) {
}

bool QH_App_Transmit(APPHANDLE* handle, char* data, int length, int a, unsigned short b) try {
  return App_Transmit(handle, data, length, a, b);
} catch (...) {
  return false;
}

int iQH_App_Recv(int index) try { return iApp_Recv(index); } catch (...) {
  return 0;
}

}  // extern "C"
