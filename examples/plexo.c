/* One push record through the packet codec and back. */
#include <plexo.h>
#include <stdio.h>
#include <string.h>

/* The record is pushed through the codec and decoded straight back, with no transport in between. */
int main(void) {
  /* These buffers are static, so every byte of the record after its 8-byte tag starts at zero and
     the final comparison checks a known record. */
  static char record[PLEXO_RECORD_SIZE], decoded[PLEXO_RECORD_SIZE];
  static char packet[PLEXO_MAX_PACKET], rows[PLEXO_ROW_SIZE];
  char error[PLEXO_ERROR_TEXT_SIZE] = "";
  int length = 0, row_count = 0;
  memcpy(record, "PUSHINFO", 8);
  if (!EncodeBuf(record, packet, &length, error)) {
    fprintf(stderr, "EncodeBuf: %s\n", error);
    return 1;
  }
  if (!DecodeBufWithArrayEx(packet, length, decoded, rows, 1, &row_count, error)) {
    fprintf(stderr, "DecodeBufWithArrayEx: %s\n", error);
    return 1;
  }
  printf("record of %d bytes as a packet of %d bytes, %d row(s)\n", PLEXO_RECORD_SIZE, length,
         row_count);
  /* The program succeeds only if exactly one row comes back and the decoded record matches the
     original over all PLEXO_RECORD_SIZE bytes. */
  return row_count == 1 && memcmp(record, decoded, sizeof record) == 0 ? 0 : 1;
}
