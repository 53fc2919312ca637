// The library's two exports: argument checks and the copy of the error text
// into the caller's buffer; the work is done by the core.
#include <cstring>
#include <string>

#include "QnBill_API.h"
#include "copy_files.h"
#include "file_system.h"
#include "read_line.h"

namespace {

// The caller's buffer is written only on failure with a text. The copy includes the NUL. Argument
// errors and caught exceptions return -1 with no text, leaving the buffer untouched.
int Finish(int code, const std::string& text, char* error_text) {
  if (code != 0 && !text.empty()) std::memcpy(error_text, text.c_str(), text.size() + 1);
  return code;
}

}  // namespace

// The function-try-block turns any exception, such as a failed allocation, into -1, the same code
// as a bad argument.
extern "C" int CopyFileToDest(int mode, const char* extension, const char* subDirectory,
                              const char* sourceDirectory, const char* targetRoot,
                              char* errorText) try {
  // Checked before the pointers become string_views, because building one from a null char pointer
  // is undefined.
  if (!extension || !subDirectory || !sourceDirectory || !targetRoot || !errorText) return -1;
  std::string text;
  // The views refer to the caller's strings, which stay valid for the whole call.
  const bill::CopyRequest request{mode, extension, subDirectory, sourceDirectory, targetRoot};
  return Finish(bill::CopyBillFiles(bill::RealFileSystem(), request, &text), text, errorText);
} catch (...) {
  return -1;
}

extern "C" int ReadOneLineFromFile(const char* extension, const char* baseName,
                                   const char* subDirectory, const char* rootDirectory,
                                   int* lineNumber, int* stampLow, int* stampHigh, int* atEnd,
                                   char* part1, int* count1, char* part2, int* count2, char* part3,
                                   int* count3, char* part4, int* count4, char* errorText) try {
  // Every pointer is checked before any is used, so a single null returns -1 with no output
  // written.
  const void* pointers[] = {extension, baseName, subDirectory, rootDirectory, lineNumber, stampLow,
                            stampHigh, atEnd,    part1,        count1,        part2,      count2,
                            part3,     count3,   part4,        count4,        errorText};
  for (const void* pointer : pointers) {
    if (pointer == nullptr) return -1;
  }
  const bill::LineRequest request{extension, baseName, subDirectory, rootDirectory};
  // The cursor holds the caller's pointers; ReadBillLine reads and writes the caller's values
  // through them.
  const bill::LineCursor cursor{lineNumber,
                                stampLow,
                                stampHigh,
                                atEnd,
                                {part1, part2, part3, part4},
                                {count1, count2, count3, count4}};
  std::string text;
  return Finish(bill::ReadBillLine(bill::RealFileSystem(), request, cursor, &text), text,
                errorText);
} catch (...) {
  return -1;
}
