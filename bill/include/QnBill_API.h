// QnBill_API: hands out bill files. CopyFileToDest copies every file of one
// extension from a source directory into a target directory; ReadOneLineFromFile
// reads one line of a bill file in four parts of 252 bytes.
//
// Calling convention: the Windows build of these functions removed their own
// arguments (the standard call convention). x86-64 Linux has a single C calling
// convention, so the exports are plain extern "C" functions.
//
// Paths: a '\' inside any path argument is read as a separator, like '/'. Names
// are matched by extension without regard to ASCII case, "*.*"-style listings
// take names without a dot as well, and a copy keeps the source's modification
// time. Paths are used as the bytes given (no code-page conversion).
//
// Errors: every failure returns a negative code and, except -1, writes a GBK text
// with its terminating NUL into errorText. The longest text holds two paths of at
// most 259 bytes: pass an error buffer of at least 600 bytes. A path composed
// from the arguments that is longer than 259 bytes is refused with -1.
//
// No state is kept between calls and no thread is started. CopyFileToDest
// changes the process's current directory (see below).
#pragma once

#if defined(__GNUC__)
#define QNBILL_API __attribute__((visibility("default")))
#else
#define QNBILL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Size of each part buffer of ReadOneLineFromFile: 252 bytes and a NUL.
#define QNBILL_PART_SIZE 253

// Copies every file of `extension` ("txt" and ".txt" are the same; "" takes
// names without a dot) from `sourceDirectory` into targetRoot/subDirectory,
// creating that directory's last level when missing. mode 2 first deletes the
// files (not the sub-directories) of the target directory; any other mode keeps
// them. A file of the same name is overwritten (through a symbolic link of that
// name, the file it names); a copy goes through a temporary file, so a failed
// copy never leaves a truncated file behind. Sub-directories
// are neither copied nor deleted.
//
// Returns 0, or:
//   -1 an argument other than mode is null; subDirectory is absolute or holds a
//      ".." part, '*' or '?'; extension holds '/', '\', "..", '*' or '?'; or a
//      composed path is longer than 259 bytes (no text)
//   -2 the target directory is missing and cannot be created
//   -3 the source directory is missing
//   -4 mode 2: the target directory cannot be made current
//   -5 mode 2: a file of the target cannot be deleted
//   -6 mode 2: the target directory cannot be listed
//   -7 the source directory cannot be made current
//   -8 a copy fails (also: source and target are the same directory, mode not 2)
//   -9 no file of the source matches (also: the same directory in mode 2); in
//      mode 2 the target is then left as it was
// Relative directories are taken from the current directory at the call. The
// current directory stays where the call moved it: the source directory after a
// full run.
QNBILL_API int CopyFileToDest(int mode, const char* extension, const char* subDirectory,
                              const char* sourceDirectory, const char* targetRoot, char* errorText);

// Reads line *lineNumber (from 1) of rootDirectory/subDirectory/baseName.extension
// into part1..part4 (QNBILL_PART_SIZE bytes each, zero-filled past the line),
// with counts 253 for each full part, bytes + 1 for the last used part and 0 for
// unused parts. The file is read in text mode (CR LF as LF, Ctrl-Z ends it); a
// line longer than 1023 bytes continues as the next line.
//
// *stampLow / *stampHigh: pass 0 and 0 on the first call, they receive the two
// halves of the file's last-write time (100-ns intervals since 1601); pass the
// stored values afterwards so that a file changed in between is refused.
// On return *lineNumber is one more and *atEnd tells whether it is past the
// last line. With line number 0, or a line past the end, the parts and counts
// keep what they held.
//
// Returns 0, or:
//   -1 a pointer is null, *lineNumber < 0, subDirectory is absolute or holds a
//      ".." part, '*' or '?'; baseName or extension holds '/', '\', "..", '*' or
//      '?'; or the composed path is longer than 259 bytes (no text)
//   -2 the file does not exist
//   -3 the low (date text) or high (time text) half of the stamp differs
//   -4 the file cannot be opened (also: it is a directory)
//   -5 the requested line is longer than 1008 bytes (nothing else changes)
QNBILL_API int ReadOneLineFromFile(const char* extension, const char* baseName,
                                   const char* subDirectory, const char* rootDirectory,
                                   int* lineNumber, int* stampLow, int* stampHigh, int* atEnd,
                                   char* part1, int* count1, char* part2, int* count2, char* part3,
                                   int* count3, char* part4, int* count4, char* errorText);

#ifdef __cplusplus
}
#endif
