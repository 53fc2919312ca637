/* A vendor card-reader library: its version, and a connect that fails when
 * the reader maker's library (libmwrf32.so, or the file PLX_MWRF32_LIB
 * names) is not there. */
#define _POSIX_C_SOURCE 200112L
#include <qn_reader.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  char version[20] = "", description[80] = "";
  PLX_GetDllVersion(version, description);
  setenv("PLX_MWRF32_LIB", "/nonexistent/libmwrf32.so", 1);
  int connected = PLX_ConnectMF280(1, 9600);
  printf("reader library %s, connect without the maker's library: %d\n", version, connected);
  return connected == -1 ? 0 : 1;
}
