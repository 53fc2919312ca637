// The processor's texts, in GBK, as they reach the caller's buffer.
#pragma once

namespace procpush {

struct Texts {
  const char* not_push_data;  // request type (%u)
  const char* control;        // request type (%u)
  const char* other_batch;    // session batch, record batch (%ld, %ld)
  const char* stale;          // appid (%d), push date (%ld), push number (%ld)
  const char* accepted;
};

// Converted from the table once, at first use.
const Texts& GbkTexts();

}  // namespace procpush
