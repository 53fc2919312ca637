/* The terminal library (newer build): the frame CRC, and a COM port that is
 * not there. COM n is the tty PLX_COM_MAP names, /dev/ttyS(n-1) by default. */
#include <pollex411sfj.h>
#include <stdio.h>

#ifdef POLLEX411SFJ_OLDER_BUILD
#error "the newer build's target and pkg-config file leave PLX_TERMINAL_VARIANT unset"
#endif

int main(void) {
  const unsigned char frame[] = {0x02, 0x10, 0x21, 0x03};
  int crc_not_zero = calc_crc16(sizeof frame, frame);
  int opened = IniCom(250, 0);
  printf("CRC not zero: %d, IniCom(COM250): %d\n", crc_not_zero, opened);
  return crc_not_zero == 1 && opened == -7 ? 0 : 1;
}
