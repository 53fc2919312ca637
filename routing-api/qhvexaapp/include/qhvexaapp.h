// qhvexaapp: stable exports of the application-layer client. Each export calls
// the client function of the same stem with the same arguments and returns
// its result unchanged; there is no state, no check and no lock here, so a
// null handle or buffer reaches the client as given.
//
// The library is bound to libvexaappdll.so at load time: it cannot be loaded
// without it. On Linux the names are plain extern "C" symbols; there is no
// stdcall convention or ordinal table to keep.
#ifndef QHVEXAAPP_H_
#define QHVEXAAPP_H_

#include "vexaappdll.h"

#define QHVEXAAPP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

QHVEXAAPP_API void QH_App_Close(int index, APPHANDLE* handle);
QHVEXAAPP_API bool QH_App_Connect(int index, char* host, short port, unsigned short count,
                                  void* function_numbers, int flags);
QHVEXAAPP_API int QH_App_GetConnectIndex(APPHANDLE* handle);
QHVEXAAPP_API void QH_App_GetLastError(char* text);
QHVEXAAPP_API void QH_App_GetUserHandle(APPHANDLE* handle, char* text);
QHVEXAAPP_API unsigned short QH_App_GetVer(void);
QHVEXAAPP_API int QH_App_Init(int a, int b, void* c);
QHVEXAAPP_API int QH_App_Pop2(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms);
QHVEXAAPP_API int QH_App_Pop(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms);
QHVEXAAPP_API bool QH_App_ReConnect(int index, int flags);
QHVEXAAPP_API bool QH_App_Recv(int index);
QHVEXAAPP_API bool QH_App_RecvDone(char* a, short b, unsigned short c, unsigned short* d);
QHVEXAAPP_API bool QH_App_Send2(APPHANDLE* handle, char* data, int length, int a, int b);
QHVEXAAPP_API bool QH_App_Send(APPHANDLE* handle, char* data, int length);
QHVEXAAPP_API void QH_App_SetLogFileName(char* file_name);
QHVEXAAPP_API bool QH_App_Transmit(APPHANDLE* handle, char* data, int length, int a,
                                   unsigned short b);
QHVEXAAPP_API int iQH_App_Recv(int index);

#ifdef __cplusplus
}
#endif

#endif  // QHVEXAAPP_H_
