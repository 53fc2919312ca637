/* The simple routing API keeps each thread's last error. */
#include <stdio.h>
#include <vexaapi.h>

int main(void) {
  char text[VEXAAPI_TEXT_SIZE] = "";
  int alive = VEXACheckNetState(12345, 0); /* no such connection */
  VEXAGetLastError(0, text, 0);
  printf("connection 12345 alive: %d, last error (GBK): %s\n", alive, text);
  return alive == 0 && text[0] != '\0' && VEXAGetHost(0, 0, 0x10050, 0, 0) == 0x50 ? 0 : 1;
}
