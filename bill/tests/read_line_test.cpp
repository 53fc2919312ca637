/*
 * Exercises ReadOneLineFromFile, which reads one numbered line of a file named by extension, base
 * name, sub-directory and root. It splits the line across four QNBILL_PART_SIZE buffers, each with
 * a count. The call is in-out: line names the line to read and comes back advanced, and low and
 * high carry the file's modification stamp between calls so that a changed file is refused. at_end
 * reports whether the next line lies past the end. LineCall prefills every output with a marker so
 * tests can see exactly what a call wrote, and each test checks codes, parts and the GBK text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "QnBill_API.h"
#include "bill_test_support.h"
#include "platform/file_time.h"
#include "testing/gbk.h"

namespace {

using testing_support::Gbk;

// One caller of ReadOneLineFromFile with its in-out values.
struct LineCall {
  int line = 1;
  // Both halves are zero on a first call, which fills them with the halves of the file's stamp.
  int low = 0;
  int high = 0;
  // -7 serves as a marker value here and in counts, so an unchanged value means the call never
  // wrote that output.
  int at_end = -7;
  // Filled with 'q' so that PartsUntouched can show that a failing call wrote nothing.
  char parts[4][QNBILL_PART_SIZE];
  int counts[4] = {-7, -7, -7, -7};
  char error[600];

  LineCall() {
    std::memset(parts, 'q', sizeof parts);
    std::memset(error, 'e', sizeof error);
    // The closing NUL makes the marker-filled buffer a valid string for EXPECT_STREQ.
    error[sizeof error - 1] = 0;
  }
  int Run(const std::string& ext, const std::string& base, const std::string& sub,
          const std::string& root) {
    // Each part buffer is passed right before its count, in part order, with error last.
    return ReadOneLineFromFile(ext.c_str(), base.c_str(), sub.c_str(), root.c_str(), &line, &low,
                               &high, &at_end, parts[0], &counts[0], parts[1], &counts[1], parts[2],
                               &counts[2], parts[3], &counts[3], error);
  }
  std::array<int, 4> Counts() const { return {counts[0], counts[1], counts[2], counts[3]}; }
  // The line as the four parts hold it (each part's bytes before its NUL).
  std::string Text() const {
    std::string text;
    // strnlen is bounded by the part size, so a part without a NUL, such as the marker fill, is
    // read only to its end.
    for (const auto& part : parts) text.append(part, strnlen(part, QNBILL_PART_SIZE));
    return text;
  }
  bool PartsUntouched() const {
    for (const auto& part : parts) {
      for (char c : part) {
        if (c != 'q') return false;
      }
    }
    return counts[0] == -7 && counts[1] == -7 && counts[2] == -7 && counts[3] == -7;
  }
  bool ErrorUntouched() const { return error[0] == 'e' && error[1] == 'e'; }
};

class ReadOneLineTest : public bill_test::BillFilesTest {};

TEST_F(ReadOneLineTest, SplitsLinesIntoPartsWithCounts) {
  struct Case {
    size_t length;
    std::array<int, 4> counts;
  };
  // A count includes the part's NUL: a part holds at most 252 bytes, so its count is 253. For
  // example, 253 bytes give 252 in part 1 (count 253) and 1 in part 2 (count 2). An empty line
  // still counts 1 in part 1.
  const std::vector<Case> cases = {
      // clang-format off
      {0, {1, 0, 0, 0}},         {1, {2, 0, 0, 0}},
      {252, {253, 0, 0, 0}},     {253, {253, 2, 0, 0}},
      {504, {253, 253, 0, 0}},   {505, {253, 253, 2, 0}},
      {757, {253, 253, 253, 2}}, {1008, {253, 253, 253, 253}},
      // clang-format on
  };
  std::string file;
  std::vector<std::string> lines;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Letters shift with the case index so that no two lines are alike.
    std::string line;
    for (size_t j = 0; j < cases[i].length; ++j)
      line.push_back(static_cast<char>('a' + (i + j) % 26));
    lines.push_back(line);
    file += line + "\n";
  }
  Write("bills/0501/b.txt", file);

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].length);
    LineCall call;
    call.line = static_cast<int>(i + 1);
    ASSERT_EQ(call.Run("txt", "b", "0501", Path("bills")), 0);
    EXPECT_EQ(call.Counts(), cases[i].counts);
    EXPECT_EQ(call.Text(), lines[i]);
    for (int k = 0; k < 4; ++k) {
      // Each part is zero-filled past the line, and ends with a NUL.
      const size_t start = std::min<size_t>(lines[i].size(), 252 * k);
      const size_t used = std::min<size_t>(lines[i].size() - start, 252);
      EXPECT_EQ(std::string(call.parts[k], used), lines[i].substr(start, used));
      EXPECT_EQ(std::string(call.parts[k] + used, QNBILL_PART_SIZE - used),
                std::string(QNBILL_PART_SIZE - used, '\0'));
    }
    // line comes back one past the line read, ready for the next call.
    EXPECT_EQ(call.line, static_cast<int>(i + 2));
    EXPECT_EQ(call.at_end, 0);
  }
}

TEST_F(ReadOneLineTest, RefusesALineOverTheFourParts) {
  Write("b.txt", "ok\n" + std::string(1009, 'x') + "\n");
  LineCall call;
  call.line = 2;
  EXPECT_EQ(call.Run("txt", "b", "", Path("")), -5);
  EXPECT_STREQ(call.error, Gbk("指定行的数据(大小为:1009)大于1008(252*4)Byte").c_str());
  EXPECT_EQ(call.line, 2);
  EXPECT_EQ(call.at_end, -7);
  EXPECT_TRUE(call.PartsUntouched());
}

TEST_F(ReadOneLineTest, ALineLongerThanOneReadContinuesAsTheNextLine) {
  // A read takes up to 1023 bytes; a line feed right after 1023 bytes is an
  // empty read of its own, while one after 1022 bytes ends the first read.
  struct Case {
    size_t length;
    int line;
    int code;
    std::string text;  // the line read, or the length named by the -5 text
  };
  const std::vector<Case> cases = {
      {1022, 1, -5, "1022"},
      {1022, 2, 0, "B"},
      {1023, 1, -5, "1023"},
      {1023, 2, 0, ""},
      {1023, 3, 0, "B"},
      {2000, 1, -5, "1023"},
      {2000, 2, 0, std::string(977, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " line " + std::to_string(c.line));
    Write("long.txt", std::string(c.length, 'x') + "\nB\n");
    LineCall call;
    call.line = c.line;
    ASSERT_EQ(call.Run(".txt", "long", "", Path("")), c.code);
    if (c.code == 0) {
      EXPECT_EQ(call.Text(), c.text);
    } else {
      std::string expected = "指定行的数据(大小为:";
      expected.append(c.text).append(")大于1008(252*4)Byte");
      EXPECT_STREQ(call.error, Gbk(expected).c_str());
    }
  }
}

TEST_F(ReadOneLineTest, TellsWhenTheNextLineIsPastTheEnd) {
  struct Case {
    std::string file;
    int line;
    std::string text;
    int next_line;
    int at_end;
  };
  // A last line without a line feed sets at_end at once. With a trailing line feed, at_end turns 1
  // only when the empty line after it is asked for, and an empty file behaves the same way.
  const std::vector<Case> cases = {
      {"A\nB\n", 2, "B", 3, 0}, {"A\nB\n", 3, "", 4, 1}, {"A\nB", 2, "B", 3, 1},
      {"A\nB", 1, "A", 2, 0},   {"", 1, "", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing_support::Hex(c.file) + " line " + std::to_string(c.line));
    Write("b.txt", c.file);
    LineCall call;
    call.line = c.line;
    ASSERT_EQ(call.Run("txt", "b", "", Path("")), 0);
    EXPECT_EQ(call.Text(), c.text);
    EXPECT_EQ(call.line, c.next_line);
    EXPECT_EQ(call.at_end, c.at_end);
  }
  // Even an empty file writes part 1 as an empty string with count 1.
  LineCall empty;
  Write("b.txt", "");
  ASSERT_EQ(empty.Run("txt", "b", "", Path("")), 0);
  EXPECT_EQ(empty.Counts(), (std::array<int, 4>{1, 0, 0, 0}));
}

TEST_F(ReadOneLineTest, LineZeroOrPastTheEndKeepsTheParts) {
  Write("b.txt", "A\nB\n");
  LineCall zero;
  zero.line = 0;
  ASSERT_EQ(zero.Run("txt", "b", "", Path("")), 0);
  EXPECT_TRUE(zero.PartsUntouched());
  EXPECT_EQ(zero.line, 1);
  EXPECT_EQ(zero.at_end, 0);

  LineCall past;
  past.line = 7;
  // A line past the end also leaves the parts alone, but still advances line and sets at_end.
  ASSERT_EQ(past.Run("txt", "b", "", Path("")), 0);
  EXPECT_TRUE(past.PartsUntouched());
  EXPECT_EQ(past.line, 8);
  EXPECT_EQ(past.at_end, 1);
}

TEST_F(ReadOneLineTest, ReadsInTextMode) {
  // CR LF reads as LF, a lone CR stays, and Ctrl-Z ends the data.
  Write("b.txt", std::string("A\r\nB\rC\r\r\n\x1A"
                             "D\nE\n"));
  const std::vector<std::pair<int, std::string>> lines = {{1, "A"}, {2, "B\rC\r"}, {3, ""}};
  for (const auto& [number, text] : lines) {
    LineCall call;
    call.line = number;
    ASSERT_EQ(call.Run("txt", "b", "", Path("")), 0);
    EXPECT_EQ(call.Text(), text) << number;
    EXPECT_EQ(call.at_end, number == 3 ? 1 : 0);
  }
}

TEST_F(ReadOneLineTest, NamesTheFileAsWindowsCallersDo) {
  Write("root/0501/b.txt", "dot\n");
  Write("root/0501/plain", "none\n");
  Write("root/05/01/c.dat", "nested\n");
  struct Case {
    std::string ext, base, sub, root_suffix, text;
  };
  // The extension matches with or without a dot and in any case, while an empty or '.' extension
  // names the base alone. A '\\' inside sub and trailing separators on sub and root are all
  // accepted.
  const std::vector<Case> cases = {
      // clang-format off
      {"txt", "b", "0501", "", "dot"},     {".txt", "b", "0501", "", "dot"},
      {"TXT", "b", "0501", "", "dot"},     {"txt", "b", "0501/", "/", "dot"},
      {"txt", "b", "0501\\", "\\", "dot"}, {"", "plain", "0501", "", "none"},
      {".", "plain", "0501", "", "none"},  {"dat", "c", "05\\01", "", "nested"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext + "|" + c.base + "|" + c.sub + "|" + c.root_suffix);
    LineCall call;
    ASSERT_EQ(call.Run(c.ext, c.base, c.sub, Path("root") + c.root_suffix), 0) << call.error;
    EXPECT_EQ(call.Text(), c.text);
  }

  // The composed path in a text: one separator between parts, '\' read as '/'.
  LineCall missing;
  // A missing file gives -2, and its text shows the path normalized.
  EXPECT_EQ(missing.Run("txt", "x", "0501\\", Path("root") + "\\"), -2);
  EXPECT_STREQ(missing.error, Gbk("目标文件<" + Path("root") + "/0501/x.txt>不存在").c_str());
}

TEST_F(ReadOneLineTest, StampGuardRefusesAFileChangedSinceTheFirstRead) {
  const std::string file = Write("b.txt", "A\n");
  SetModified(file, 1700000000, 123456700);
  // The stamp counts 100 ns units, as the 2^32 step below shows.
  const uint64_t stamp = platform::FileTimeFromTimespec(timespec{1700000000, 123456700});

  LineCall first;
  ASSERT_EQ(first.Run("txt", "b", "", Path("")), 0);
  // first passed zeros, so it reads normally and returns both halves of the stamp.
  EXPECT_EQ(first.low, platform::FileTimeLow(stamp));
  EXPECT_EQ(first.high, platform::FileTimeHigh(stamp));

  auto stored = [&] {
    LineCall call;
    call.low = first.low;
    call.high = first.high;
    return call;
  };
  // Feeding back the stored halves against an unchanged file succeeds.
  LineCall same = stored();
  EXPECT_EQ(same.Run("txt", "b", "", Path("")), 0);

  // One second later: the low half differs.
  SetModified(file, 1700000001, 123456700);
  // One second adds 10^7 units and changes the low half, which gives -3 with its own text and
  // leaves line unmoved.
  LineCall later = stored();
  EXPECT_EQ(later.Run("txt", "b", "", Path("")), -3);
  EXPECT_STREQ(later.error, Gbk("目标文件<" + Path("b.txt") + ">最后修改日期不匹配").c_str());
  EXPECT_EQ(later.line, 1);

  // 2^32 x 100 ns later (429.4967296 s): only the high half differs.
  SetModified(file, 1700000000 + 429, 123456700 + 496729600);
  LineCall high_only = stored();
  EXPECT_EQ(high_only.Run("txt", "b", "", Path("")), -3);
  EXPECT_STREQ(high_only.error, Gbk("目标文件<" + Path("b.txt") + ">最后修改时间不匹配").c_str());

  // A caller that stored only the low half still learns the high half.
  LineCall low_only;
  // The file now stands 2^32 units after stamp, so first.low still matches. With high left at zero
  // the call succeeds and fills high from the file's current stamp.
  low_only.low = first.low;
  EXPECT_EQ(low_only.Run("txt", "b", "", Path("")), 0);
  EXPECT_EQ(low_only.high, platform::FileTimeHigh(stamp + (1ULL << 32)));
}

TEST_F(ReadOneLineTest, ReportsAMissingOrUnopenableFile) {
  LineCall missing;
  EXPECT_EQ(missing.Run("txt", "none", "", Path("")), -2);
  EXPECT_STREQ(missing.error, Gbk("目标文件<" + Path("none.txt") + ">不存在").c_str());

  // A folder carrying the file's name exists but cannot be opened, which gives -4 with the parts
  // untouched.
  MakeDir("folder.txt");
  LineCall folder;
  EXPECT_EQ(folder.Run("txt", "folder", "", Path("")), -4);
  EXPECT_STREQ(folder.error, Gbk("打开文件<" + Path("folder.txt") + ">失败").c_str());
  EXPECT_TRUE(folder.PartsUntouched());

  // A named pipe is no file to read: refused at once, not waited on.
  ASSERT_EQ(::mkfifo(Path("pipe.txt").c_str(), 0600), 0);
  // Opening the pipe must fail at once with -4 rather than block.
  LineCall pipe;
  EXPECT_EQ(pipe.Run("txt", "pipe", "", Path("")), -4);
  EXPECT_STREQ(pipe.error, Gbk("打开文件<" + Path("pipe.txt") + ">失败").c_str());

  // Names that are there but lead nowhere to be read: a loop of links, one
  // way round or through a differently cased name, cannot be opened; a link
  // to nothing, or a folder on the way that is a file, names no file.
  ASSERT_EQ(::symlink("loop.txt", Path("loop.txt").c_str()), 0);
  // round.txt and Round.txt point at each other; the case ROUND reaches this loop through a
  // differently cased name.
  ASSERT_EQ(::symlink("Round.txt", Path("round.txt").c_str()), 0);
  ASSERT_EQ(::symlink("round.txt", Path("Round.txt").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", Path("dangling.txt").c_str()), 0);
  Write("plain", "A\n");
  struct Case {
    std::string base, sub;
    int expected;
    std::string text;
  };
  // %s marks where the shown path goes in each expected text.
  const std::vector<Case> cases = {
      {"loop", "", -4, "打开文件<%s>失败"},
      {"ROUND", "", -4, "打开文件<%s>失败"},
      {"dangling", "", -2, "目标文件<%s>不存在"},
      {"b", "plain", -2, "目标文件<%s>不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    LineCall call;
    EXPECT_EQ(call.Run("txt", c.base, c.sub, Path("")), c.expected);
    // The shown path is built from sub and base the way the call composes it.
    const std::string shown = Path(c.sub.empty() ? c.base + ".txt" : c.sub + "/" + c.base + ".txt");
    const size_t at = c.text.find("%s");
    EXPECT_STREQ(call.error, Gbk(c.text.substr(0, at) + shown + c.text.substr(at + 2)).c_str());
    EXPECT_TRUE(call.PartsUntouched());
  }
}

TEST_F(ReadOneLineTest, RefusesBadArgumentsWithoutText) {
  Write("sub/b.txt", "A\n");
  const std::string root = Path("");
  struct Case {
    std::string ext, base, sub, root;
  };
  // Separators or '..' in base, a climbing, absolute or drive-rooted sub, wildcards anywhere, a
  // separator or '..' in the extension, and an over-long root all give -1. They also leave the
  // text, the parts and line as they were.
  const std::vector<Case> unsafe = {
      {"txt", "../sub/b", "", root},
      {"txt", "b", "../" + dir_.path().filename().string(), root},
      {"txt", "sub/b", "", root},
      {"txt", "sub\\b", "", root},
      {"txt", "b", "/etc", root},
      {"txt", "b", "\\sub", root},
      {"txt", "b", "D:\\sub", root},
      {"txt", "*", "sub", root},
      {"t?t", "b", "sub", root},
      {"txt", "b", "s*", root},
      {"/txt", "b", "sub", root},
      {"..txt", "b", "sub", root},
      {"txt", "b", "sub", root + std::string(260, 'r')},
  };
  for (const Case& c : unsafe) {
    SCOPED_TRACE(c.ext + "|" + c.base + "|" + c.sub);
    LineCall call;
    EXPECT_EQ(call.Run(c.ext, c.base, c.sub, c.root), -1);
    EXPECT_TRUE(call.ErrorUntouched());
    EXPECT_TRUE(call.PartsUntouched());
    EXPECT_EQ(call.line, 1);
  }

  // A negative line number is refused the same way, with no text written.
  LineCall negative;
  negative.line = -1;
  EXPECT_EQ(negative.Run("txt", "b", "sub", root), -1);
  EXPECT_TRUE(negative.ErrorUntouched());

  // Every one of the seventeen pointers is checked.
  for (int missing = 0; missing < 17; ++missing) {
    // Each round nulls one of the seventeen pointers, in argument order, and every round must give
    // -1 with the parts left alone.
    LineCall c;
    void* p[17] = {const_cast<char*>("txt"),
                   const_cast<char*>("b"),
                   const_cast<char*>("sub"),
                   const_cast<char*>(root.c_str()),
                   &c.line,
                   &c.low,
                   &c.high,
                   &c.at_end,
                   c.parts[0],
                   &c.counts[0],
                   c.parts[1],
                   &c.counts[1],
                   c.parts[2],
                   &c.counts[2],
                   c.parts[3],
                   &c.counts[3],
                   c.error};
    // Only this round's pointer is null; the others point into c, so PartsUntouched checks that
    // buffer.
    p[missing] = nullptr;
    EXPECT_EQ(
        ReadOneLineFromFile(
            static_cast<const char*>(p[0]), static_cast<const char*>(p[1]),
            static_cast<const char*>(p[2]), static_cast<const char*>(p[3]), static_cast<int*>(p[4]),
            static_cast<int*>(p[5]), static_cast<int*>(p[6]), static_cast<int*>(p[7]),
            static_cast<char*>(p[8]), static_cast<int*>(p[9]), static_cast<char*>(p[10]),
            static_cast<int*>(p[11]), static_cast<char*>(p[12]), static_cast<int*>(p[13]),
            static_cast<char*>(p[14]), static_cast<int*>(p[15]), static_cast<char*>(p[16])),
        -1)
        << missing;
    EXPECT_TRUE(c.PartsUntouched());
  }
}

}  // namespace
