// Every text the receiver hands out, in GBK: the last-error table and the
// formats of the thread messages.
#pragma once

namespace recvpush {

// The GBK text of a last-error code ("未知错误！" for a code not in the table).
const char* ErrorText(int code);

// Formats of the thread messages; each takes the receiver's name first.
struct MessageFormats {
  const char* name;  // "接收推送信息dll"
  const char* receive_started;
  const char* receive_ended;
  const char* reconnected;  // takes `succeeded` or `failed`
  const char* succeeded;
  const char* failed;
  const char* receive_error;    // takes the client's error text
  const char* process_started;  // takes the session batch
  const char* process_ended;
  const char* processor_text;  // takes the processor's text
  const char* decode_error;    // takes the codec's text
  const char* encode_error;    // takes the codec's text
  const char* send_error;
};

const MessageFormats& Formats();

}  // namespace recvpush
