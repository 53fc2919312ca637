// The calling thread's last error text, so that one thread's failure never
// overwrites the text another thread is about to fetch.
#pragma once

namespace appclient {

void SetLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies at most APP_ERROR_TEXT_SIZE - 1 bytes and a NUL; nothing for null.
void CopyLastError(char* text);

}  // namespace appclient
