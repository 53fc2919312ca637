#include "qhvexaapp.h"

extern "C" {

void QH_App_Close(int index, APPHANDLE* handle) { App_Close(index, handle); }

bool QH_App_Connect(int index, char* host, short port, unsigned short count, void* function_numbers,
                    int flags) {
  return App_Connect(index, host, port, count, function_numbers, flags);
}

int QH_App_GetConnectIndex(APPHANDLE* handle) { return App_GetConnectIndex(handle); }

void QH_App_GetLastError(char* text) { App_GetLastError(text); }

void QH_App_GetUserHandle(APPHANDLE* handle, char* text) { App_GetUserHandle(handle, text); }

unsigned short QH_App_GetVer(void) { return App_GetVer(); }

int QH_App_Init(int a, int b, void* c) { return App_Init(a, b, c); }

int QH_App_Pop2(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) {
  return App_Pop2(handle, buffer, size, timeout_ms);
}

int QH_App_Pop(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms) {
  return App_Pop(handle, buffer, size, timeout_ms);
}

bool QH_App_ReConnect(int index, int flags) { return App_ReConnect(index, flags); }

bool QH_App_Recv(int index) { return App_Recv(index); }

bool QH_App_RecvDone(char* a, short b, unsigned short c, unsigned short* d) {
  return App_RecvDone(a, b, c, d);
}

bool QH_App_Send2(APPHANDLE* handle, char* data, int length, int a, int b) {
  return App_Send2(handle, data, length, a, b);
}

bool QH_App_Send(APPHANDLE* handle, char* data, int length) {
  return App_Send(handle, data, length);
}

void QH_App_SetLogFileName(char* file_name) { App_SetLogFileName(file_name); }

bool QH_App_Transmit(APPHANDLE* handle, char* data, int length, int a, unsigned short b) {
  return App_Transmit(handle, data, length, a, b);
}

int iQH_App_Recv(int index) { return iApp_Recv(index); }

}  // extern "C"
