/*
 * Keeps one error text per thread: SetLastError formats into the thread's buffer, truncating at
 * APP_ERROR_TEXT_SIZE, and CopyLastError hands it to the caller through platform::CopyGbkBounded.
 */
#include "appclient/last_error.h"

#include <cstdarg>
#include <cstdio>

#include "platform/gbk.h"
#include "vexaappdll.h"

namespace appclient {
namespace {

thread_local char last_error[APP_ERROR_TEXT_SIZE] = "";

}  // namespace

void SetLastError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(last_error, sizeof last_error, format, args);
  va_end(args);
}

void CopyLastError(char* text) { platform::CopyGbkBounded(text, APP_ERROR_TEXT_SIZE, last_error); }

}  // namespace appclient
