/* The routing library's handles and helpers, which work without a server.
 * Connecting needs a routing server (VexaInit, VexaConnect). */
#include <stdio.h>
#include <string.h>
#include <vexalib.h>

int main(void) {
  char version[8] = "";
  VexaGetVersion(version);
  int handle = VexaNewHandle();
  int a = 0, b = 0;
  VexaSetLocation(handle, 3, 4);
  int found = VexaGetLocation(handle, &a, &b);
  char text[] = "  trimmed  ";
  Vexaalltrim(text);
  printf("routing library %s, handle %d at (%d, %d), \"%s\"\n", version, handle, a, b, text);
  VexaDelHandle(handle);
  return found == 1 && a == 3 && b == 4 && strcmp(text, "trimmed") == 0 ? 0 : 1;
}
