/* The application-layer client: a connection index, its version, nothing
 * queued yet. Connecting needs a push peer (App_Connect). */
#include <stdio.h>
#include <vexaappdll.h>

int main(void) {
  int index = App_Init(5, 0, NULL);
  if (index < 0) return 1;
  char buffer[64];
  int taken = App_Pop(NULL, buffer, sizeof buffer, 0);
  printf("client version 0x%04x, index %d, packets waiting %d\n", App_GetVer(), index, taken);
  App_Close(index, NULL);
  return taken == 0 ? 0 : 1;
}
