/*
 * Reads the wanted line of a bill file named root/sub/base.extension and splits it into four
 * NUL-terminated parts. The path parts are checked first. The file is then looked up, retrying by
 * case when the exact name is missing. Next the caller's stored modification stamp is compared,
 * and the file is read to its end through LineReads, which counts every read and keeps the wanted
 * one. Error texts always name the composed path, not the name actually opened. The cursor's line
 * number and end flag are updated only on success.
 */
#include "read_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bill_texts.h"
#include "platform/file_time.h"
#include "text_mode_reader.h"
#include "win_path.h"

namespace bill {
namespace {

// Returned as they are by ReadOneLineFromFile.
enum : int {
  kOk = 0,
  kBadArgument = -1,
  kFileMissing = -2,
  kStampMismatch = -3,
  kOpenFailed = -4,
  kLineTooLong = -5,
};

// Names on the callers' platform ignore case: when the exact name is not
// there, take the first entry of its directory that differs only in case.
bool FindIgnoringCase(FileSystem& fs, std::string* path) {
  // The directory keeps its trailing slash so that directory + entry.name rebuilds the path:
  // "r/s/A.TXT" lists "r/s/" and looks for "A.TXT"; a bare name lists ".".
  const size_t slash = path->find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path->substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);
  std::vector<DirEntry> entries;
  if (!fs.ListDirectory(directory, &entries)) return false;
  // Listings are sorted by name, so of "A.txt" and "a.txt" the byte-wise first wins.
  for (const DirEntry& entry : entries) {
    if (EqualsIgnoringCase(entry.name, name)) {
      *path = slash == std::string::npos ? entry.name : directory + entry.name;
      return true;
    }
  }
  return false;
}

// A caller passes 0 to receive the half, or the value it stored before.
bool CheckStampHalf(int* stored, int32_t actual) {
  // A stored 0 takes the actual half and passes; any other stored value must equal it.
  if (*stored == 0) {
    *stored = actual;
    return true;
  }
  return *stored == actual;
}

void FillParts(const std::string& line, const LineCursor& cursor) {
  const size_t length = line.size();
  // The 1-based part that holds the line's end, an empty line counting as part 1: length 300 gives
  // (300 + 251) / 252 = 2, and length 252 gives 1.
  const size_t last_part = length <= kPartBytes ? 1 : (length + kPartBytes - 1) / kPartBytes;
  for (size_t k = 0; k < kPartCount; ++k) {
    char* part = cursor.parts[k];
    // Every buffer is cleared in full, so parts past the line's end read as empty strings.
    std::memset(part, 0, kPartBufferBytes);
    const size_t start = k * kPartBytes;
    if (start < length)
      std::memcpy(part, line.data() + start, std::min(kPartBytes, length - start));

    const size_t number = k + 1;
    int count = 0;
    if (number < last_part) {
      // Parts before the last report the whole 253-byte buffer, NUL included.
      count = static_cast<int>(kPartBufferBytes);
    } else if (number == last_part) {
      // The last part reports its bytes plus the NUL: length 300 gives 300 - 252 + 1 = 49, and an
      // empty line gives 1. Parts after it report 0.
      count = static_cast<int>(length - kPartBytes * (last_part - 1) + 1);
    }
    *cursor.counts[k] = count;
  }
}

}  // namespace

int ReadBillLine(FileSystem& fs, const LineRequest& request, const LineCursor& cursor,
                 std::string* error_text) {
  if (*cursor.line_number < 0 || !IsSafeNamePart(request.extension) ||
      !IsSafeNamePart(request.base_name) || !IsSafeSubDirectory(request.sub_directory)) {
    return kBadArgument;
  }
  const std::string path = ComposeBillFilePath(request.root_directory, request.sub_directory,
                                               request.base_name, request.extension);
  if (path.size() > kMaxPathBytes) return kBadArgument;

  // Only the opened name is trimmed and case-matched; `path` stays as composed for the texts.
  std::string open_path = TrimFileName(path);
  FileInfo info;
  Lookup lookup = fs.Stat(open_path, &info);
  if (lookup == Lookup::kMissing && FindIgnoringCase(fs, &open_path)) {
    lookup = fs.Stat(open_path, &info);
  }
  if (lookup == Lookup::kMissing) {
    *error_text = FormatBillText(BillText::kFileMissing, {path});
    return kFileMissing;
  }
  // A file that is there but cannot be looked at (a loop of links, a folder
  // not to be searched) cannot be opened either.
  if (lookup == Lookup::kFailed) {
    *error_text = FormatBillText(BillText::kOpenFailed, {path});
    return kOpenFailed;
  }
  // The low half is checked and stored before the high one, so a low mismatch gives the date text
  // and a high mismatch gives the time text.
  if (!CheckStampHalf(cursor.stamp_low, platform::FileTimeLow(info.file_time))) {
    *error_text = FormatBillText(BillText::kDateMismatch, {path});
    return kStampMismatch;
  }
  if (!CheckStampHalf(cursor.stamp_high, platform::FileTimeHigh(info.file_time))) {
    *error_text = FormatBillText(BillText::kTimeMismatch, {path});
    return kStampMismatch;
  }

  std::unique_ptr<ReadableFile> file = fs.OpenForReading(open_path);
  if (!file) {
    *error_text = FormatBillText(BillText::kOpenFailed, {path});
    return kOpenFailed;
  }
  // Held in 64 bits so that wanted + 1 cannot overflow for INT_MAX.
  const int64_t wanted = *cursor.line_number;
  int64_t reads = 0;
  bool found = false;
  std::string line, wanted_line;
  LineReads lines(*file);
  // The whole file is read even after the match, because at_end needs the total count. A line
  // longer than 1023 bytes counts as several reads.
  while (lines.Next(&line)) {
    if (++reads == wanted) {
      wanted_line.swap(line);
      found = true;
    }
  }
  file.reset();

  if (found) {
    // A read can hold up to 1023 bytes, so lengths 1009 to 1023 are refused here, with the length
    // in the text.
    if (wanted_line.size() > kMaxLineBytes) {
      *error_text = FormatBillText(BillText::kLineTooLong, {std::to_string(wanted_line.size())});
      return kLineTooLong;
    }
    FillParts(wanted_line, cursor);
  }
  // For "a\nb\n" there are three reads ("a", "b", ""). Wanting 2 stores 3 with at_end 0, and
  // wanting 3 stores 4 with at_end 1. A line past the end leaves the parts untouched but still
  // returns 0.
  const int64_t next_line = wanted + 1;
  // Stored the way a 32-bit int wraps, compared with its true value.
  *cursor.line_number = static_cast<int>(static_cast<uint32_t>(next_line));
  *cursor.at_end = next_line > reads ? 1 : 0;
  return kOk;
}

}  // namespace bill
