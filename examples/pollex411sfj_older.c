/* The terminal library's older build: its own target and pkg-config name,
 * which select the older build's declarations. */
#include <pollex411sfj.h>
#include <stdio.h>

#ifndef POLLEX411SFJ_OLDER_BUILD
#error "the older build's target and pkg-config file define PLX_TERMINAL_VARIANT=1"
#endif

int main(void) {
  const unsigned char frame[] = {0x02, 0x10, 0x21, 0x03};
  int crc_not_zero = calc_crc16(sizeof frame, frame);
  int opened = IniCom(250, 0);
  printf("CRC not zero: %d, IniCom(COM250): %d\n", crc_not_zero, opened);
  return crc_not_zero == 1 && opened == -7 ? 0 : 1;
}
