// Packet codec of push records: turns one push record (4709 bytes) and any
// further rows (4579 bytes each) into one packet, and back.
//
// Packet layout (all numbers little-endian):
//   "PX" | version 1 | u16 row count n (n >= 1) | n x (u16 length | bytes)
// Row 1 is the whole record, rows 2..n the row bodies; each is sent with its
// trailing zero bytes trimmed, so sparse rows stay small, and is zero-filled
// again on decoding.
//
// Every function returns non-zero on success and 0 on failure, when it writes
// an ASCII text of at most PLEXO_ERROR_TEXT_SIZE - 1 bytes and its NUL into
// `error` (when given). An encoded packet is never longer than
// PLEXO_MAX_PACKET bytes, the size callers reserve for `out`.
//
// On Linux the names are plain extern "C" symbols without any calling
// convention decoration.
#ifndef PLEXO_H_
#define PLEXO_H_

#define PLEXO_API __attribute__((visibility("default")))

enum {
  PLEXO_RECORD_SIZE = 4709,          // one decoded record, row 1 included
  PLEXO_HEAD_SIZE = 130,             // bytes of a record before its row body
  PLEXO_ROW_SIZE = 4579,             // one further row
  PLEXO_MAX_PACKET = 8000,           // room callers reserve for a packet
  PLEXO_DEFAULT_ROW_CAPACITY = 200,  // further rows DecodeBufWithArray assumes room for
  PLEXO_ERROR_TEXT_SIZE = 255        // room callers reserve for an error text
};

#ifdef __cplusplus
extern "C" {
#endif

// Where a reader of one packet's rows stands; OpenBufRows fills it, NextBufRow
// and SkipBufRow move it on, and a copy of it stands at the same row. Callers
// read `count` and `next` and leave the rest as it is.
typedef struct PLEXO_ROW_READER {
  const char* packet;
  int length;
  int count;   // rows in the packet, the record included
  int next;    // the row NextBufRow gives next, 0 for the record
  int offset;  // where that row starts in the packet
} PLEXO_ROW_READER;

// Encodes one record (PLEXO_RECORD_SIZE bytes) as a one-row packet.
PLEXO_API int EncodeBuf(const void* record, char* out, int* length, char* error);

// Encodes a record followed by `row_count - 1` further rows read back to back
// from `rows` (PLEXO_ROW_SIZE bytes each). `row_count` counts the record too.
PLEXO_API int EncodeBufWithArray(const void* record, const char* rows, int row_count, char* out,
                                 int* length, char* error);

// Decodes a packet of `length` bytes: row 1 into `record`, rows 2..n back to
// back into `rows`, n into `*row_count`. Assumes room for
// PLEXO_DEFAULT_ROW_CAPACITY further rows; a packet with more fails.
PLEXO_API int DecodeBufWithArray(const char* packet, int length, void* record, char* rows,
                                 int* row_count, char* error);

// As DecodeBufWithArray, with room for `row_capacity` further rows in `rows`.
// Nothing is written to `record` or `rows` when the packet fails.
PLEXO_API int DecodeBufWithArrayEx(const char* packet, int length, void* record, char* rows,
                                   int row_capacity, int* row_count, char* error);

// Checks a whole packet of `length` bytes as DecodeBufWithArrayEx does, with
// room for `row_capacity` further rows, and sets up `reader` to hand its rows
// out one at a time, so a caller can use the first row before the others are
// decoded and needs no row array. The packet must stay as it is while rows are
// read.
PLEXO_API int OpenBufRows(const char* packet, int length, int row_capacity,
                          PLEXO_ROW_READER* reader, char* error);

// Writes the next row of an opened packet, zero-filled, into `out`: the record
// (PLEXO_RECORD_SIZE bytes) first, then each further row (PLEXO_ROW_SIZE
// bytes). 0, with nothing written, once every row was handed out.
PLEXO_API int NextBufRow(PLEXO_ROW_READER* reader, void* out);

// Moves past the next row without writing it: a copy of the reader made
// before the call still gives that row later. 0 once every row was passed.
PLEXO_API int SkipBufRow(PLEXO_ROW_READER* reader);

#ifdef __cplusplus
}
#endif

#endif  // PLEXO_H_
