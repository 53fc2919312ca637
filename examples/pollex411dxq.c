/* The serial card-reader library: its version, and a reader that is not there. */
#include <pollex411dxq.h>
#include <stdio.h>

int main(void) {
  char version[20] = "", description[80] = "";
  PLX_GetDllVersion(version, description);
  int connected = PLX_ConnectMF280(250, 9600);
  printf("reader library %s, connect to COM250: %d (error 0x%x)\n", version, connected,
         GetMFLastErr());
  return connected == -1 && GetMFLastErr() == 0x28 ? 0 : 1;
}
