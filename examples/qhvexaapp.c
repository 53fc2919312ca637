/* The stable exports pass straight through to the application-layer client. */
#include <qhvexaapp.h>
#include <stdio.h>

int main(void) {
  int index = QH_App_Init(5, 0, NULL);
  APPHANDLE handle = {{0}};
  printf("client version 0x%04x, index %d\n", QH_App_GetVer(), index);
  bool sent = QH_App_Send(&handle, "x", 1); /* no sender behind an empty handle */
  QH_App_Close(index, NULL);
  return index >= 0 && QH_App_GetVer() == 0x0100 && !sent ? 0 : 1;
}
