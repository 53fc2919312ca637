// The binary form and its conversions, the keys as settings, and the text
// menu form, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <pthread.h>

#include <filesystem>
#include <functional>

#include "qnfiles/filesystem.h"
#include "qnfiles/menu_admin.h"
#include "qnframework/text.h"
#include "testing/counting_files.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

using namespace qn;
using testing_support::TempDir;

namespace {

// Two top-level items and five in all. The last keeps its empty inner fields, and no line has
// trailing empty fields, so MenuText gives this text back byte for byte.
const std::string kMenu =
    "文件\n"
    "  外盘结算价计算|外盘结算价计算|计算没有结算价的交割期|Ctrl+J\n"
    "  参数\n"
    "    设置担保保证金|设置担保保证金\n"
    "帮助|||F1\n";
// Its CRLF line ends must survive the round trip unchanged, and its address is the plain text that
// must not show in the binary form.
const std::string kConfig = "; host\r\n[后台]\r\n地址=127.0.0.1\r\n端口=4000\r\n";

// Any exception other than EFileError escapes and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EFileError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(MenuFiles, DefaultKeysAreThirtyGbkBytes) {
  EXPECT_EQ(DefaultMenuFileKey(), "蓝色海洋图书馆目录编号专用口令");
  EXPECT_EQ(DefaultConfigFileKey(), "绿色森林气象站观测记录专用暗号");
  // Each default has fifteen Chinese characters of two GBK bytes each, which makes the 30 bytes
  // that Derive hashes.
  EXPECT_EQ(ToGbk(DefaultMenuFileKey()).size(), 30u);
  EXPECT_EQ(ToGbk(DefaultConfigFileKey()).size(), 30u);
}

TEST(MenuFiles, KeysAreSettingsWithBuiltInDefaults) {
  {
    testing_support::ScopedEnv menu("QN_MENU_KEY", "");
    testing_support::ScopedEnv config("QN_CONFIG_KEY", "");
    // An empty variable counts as unset; the later ScopedEnv sets a value that replaces the
    // default.
    EXPECT_EQ(MenuFileKey(), DefaultMenuFileKey());
    EXPECT_EQ(ConfigFileKey(), DefaultConfigFileKey());
  }
  testing_support::ScopedEnv menu("QN_MENU_KEY", "另一个口令");
  EXPECT_EQ(MenuFileKey(), "另一个口令");
}

TEST(MenuFiles, TextToBinAndBackIsByteEqualAndHidesTheText) {
  TempDir dir;
  for (const auto& [text, key] : {std::pair{kMenu, DefaultMenuFileKey()}, {kConfig, DefaultConfigFileKey()},
                                  {std::string(), DefaultMenuFileKey()}}) {
    // Every case reuses a.txt, a.bin and b.txt, so each one overwrites the files of the case
    // before.
    auto source = dir.WriteFile("a.txt", text);
    TextToBin(source, dir / "a.bin", key);
    std::string binary = TempDir::ReadFile(dir / "a.bin");
    EXPECT_EQ(binary.substr(0, 4), "QNFB");
    // The 64-byte prefix plus the text's own length, as CTR adds no padding; the empty text gives
    // a file of 64 bytes.
    EXPECT_EQ(binary.size(), 64 + text.size());
    if (!text.empty()) {
      // The address occurs only in kConfig; for the menu this check holds trivially.
      EXPECT_EQ(binary.find("127.0.0.1"), std::string::npos);
    }
    BinToText(dir / "a.bin", dir / "b.txt", key);
    EXPECT_EQ(TempDir::ReadFile(dir / "b.txt"), text);
  }
}

TEST(MenuFiles, AWrongKeyOrADamagedFileFailsAndWritesNoTarget) {
  TempDir dir;
  auto source = dir.WriteFile("menu.mnt", kMenu);
  TextToBin(source, dir / "menu.mn", DefaultMenuFileKey());
  std::string good = TempDir::ReadFile(dir / "menu.mn");

  struct Case {
    const char* name;
    std::string bytes;
    std::string expect;
  };
  std::string flipped = good;
  // Offset 70 lies in the body, which starts at 64, so the change shows as a tag mismatch.
  flipped[70] = static_cast<char>(flipped[70] ^ 1);
  std::string version = good;
  // The version is checked before the tag, so the message can name version 9 although the tag no
  // longer matches.
  version[4] = 9;
  // The cut file trips the length check, and the INI text is refused by ReadBinaryFile's magic
  // check before any decoding.
  const Case cases[] = {
      {"wrong key", good, "口令不符"},
      {"flipped body byte", flipped, "口令不符"},
      {"cut short", good.substr(0, good.size() - 3), "不完整"},
      {"not ours", "[ini]\nx=1\n", "不是本系统的二进制文件"},
      {"unknown version", version, "版本 9"},
  };
  for (const auto& c : cases) {
    auto bin = dir.WriteFile("case.mn", c.bytes);
    // The wrong key is the configuration key used on a menu file.
    std::string key = std::string(c.name) == "wrong key" ? DefaultConfigFileKey() : DefaultMenuFileKey();
    std::string error = ErrorOf([&] { BinToText(bin, dir / "out.mnt", key); });
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("case.mn"), std::string::npos) << c.name;  // names the file
    EXPECT_EQ(error.find(key), std::string::npos) << c.name;         // never the key
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mnt")) << c.name;
  }
  // A failed conversion leaves an existing target as it was, and no temporary file.
  auto target = dir.WriteFile("kept.mnt", "old");
  EXPECT_NE(ErrorOf([&] { BinToText(dir / "menu.mn", target, DefaultConfigFileKey()); }), "(no error)");
  EXPECT_EQ(TempDir::ReadFile(target), "old");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Four entries show that neither out.mnt nor a temporary file beside kept.mnt remains.
  EXPECT_EQ(files, 4);  // menu.mnt, menu.mn, case.mn, kept.mnt
}

TEST(MenuFiles, SourceAndTargetMayBeTheSameFile) {
  TempDir dir;
  auto file = dir.WriteFile("same.ini", kConfig);
  // The whole file is read before ReplaceFile renames over it, so the same path works as source
  // and target in both directions.
  TextToBin(file, file, DefaultConfigFileKey());
  EXPECT_EQ(TempDir::ReadFile(file).substr(0, 4), "QNFB");
  BinToText(file, file, DefaultConfigFileKey());
  EXPECT_EQ(TempDir::ReadFile(file), kConfig);
}

TEST(MenuFiles, MissingSourceOrUnwritableTargetIsAnError) {
  TempDir dir;
  EXPECT_NE(ErrorOf([&] { TextToBin(dir / "none.mnt", dir / "x.mn", "k"); }).find("none.mnt"), std::string::npos);
  auto source = dir.WriteFile("a.mnt", kMenu);
  EXPECT_NE(ErrorOf([&] { TextToBin(source, dir / "no-such-folder" / "x.mn", "k"); }).find("x.mn"),
            std::string::npos);
}

TEST(MenuText, ParsesLevelsFieldsCommentsAndWritesTheSameText) {
  // A comment line and a blank CRLF line come first and are skipped, though they still count in
  // line numbers.
  auto items = ParseMenuText("# 菜单\r\n\r\n" + kMenu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].caption, "文件");
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[0].function, "外盘结算价计算");
  EXPECT_EQ(items[0].children[0].hint, "计算没有结算价的交割期");
  EXPECT_EQ(items[0].children[0].shortcut, "Ctrl+J");
  EXPECT_EQ(items[0].children[1].children.at(0).caption, "设置担保保证金");
  EXPECT_EQ(items[1].shortcut, "F1");
  EXPECT_EQ(MenuText(items), kMenu);
  // GBK on disk is read as well.
  EXPECT_EQ(ParseMenuText(ToGbk(kMenu)), items);
}

TEST(MenuText, RefusesBadLinesWithTheirNumber) {
  // Each fails on the line shown: "      b" is depth 3 after a top item, " b" has an odd indent, a
  // tab starts the indent, "a|b|c|d|e" has five fields, "|f" has an empty caption, and an indented
  // first line is depth 1 with only depth 0 open.
  const std::pair<const char*, const char*> cases[] = {
      {"a\n      b\n", "第 2 行"},      // two levels deeper
      {"a\n b\n", "第 2 行"},            // odd indent
      {"a\n\tb\n", "第 2 行"},           // tab
      {"a|b|c|d|e\n", "第 1 行"},        // five fields
      {"|f\n", "第 1 行"},               // no caption
      {"  a\n", "第 1 行"},              // first item indented
  };
  for (const auto& [text, where] : cases) {
    EXPECT_NE(ErrorOf([&] { ParseMenuText(text); }).find(where), std::string::npos) << text;
  }
  // A caption holding '|' is refused on writing, as it would split into fields when read back.
  TMenuItem bad{"a|b"};
  EXPECT_NE(ErrorOf([&] { MenuText({bad}); }), "(no error)");
}

TEST(MenuText, MenuAdminReadReplacesOrAppendsAndWriteRoundTrips) {
  TempDir dir;
  auto file = dir.WriteFile("m.mnt", kMenu);
  TMenuAdmin admin;
  admin.Items.push_back({"旧"});
  ReadMenuAdminFromFile(admin, file, false);
  // Appending keeps the existing item, 1 + 2; replacing leaves the file's 2 top items, and 5
  // counts its items at every level.
  EXPECT_EQ(admin.Items.size(), 3u);
  ReadMenuAdminFromFile(admin, file, true);
  EXPECT_EQ(admin.Items.size(), 2u);
  EXPECT_EQ(admin.Count(), 5);
  WriteMenuAdminToFile(admin, dir / "out.mnt");
  EXPECT_EQ(TempDir::ReadFile(dir / "out.mnt"), kMenu);

  auto broken = dir.WriteFile("bad.mnt", "a\n      b\n");
  EXPECT_NE(ErrorOf([&] { ReadMenuAdminFromFile(admin, broken, true); }).find("bad.mnt"), std::string::npos);
  EXPECT_EQ(admin.Count(), 5);  // unchanged
}

// Files that are no menu or configuration at all: refused with the cause and
// after at most the binary form's magic, whatever their size.
TEST(MenuFiles, OddSourcesAreRefusedBeforeTheirBytesAreRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.mnt");
  auto zeros = dir / "zeros.mn";  // sparse: no disk space
  // Resizing an empty file leaves it sparse, so 300 MB takes no real disk space.
  std::filesystem::resize_file(dir.WriteFile("zeros.mn", ""), 300u << 20);
  auto big_text = dir / "big.mnt";
  std::filesystem::resize_file(dir.WriteFile("big.mnt", ""), kMaxTextFileBytes + 1);

  struct Case {
    const char* name;
    std::function<void()> run;
    std::string expect;
    // How many bytes the file layer may read before refusing: 0 when size or type alone decide, 4
    // when the magic has to be read.
    uint64_t max_bytes_read;
  };
  TMenuAdmin admin;
  admin.Items.push_back({"旧"});
  const Case cases[] = {
      {"folder as text", [&] { TextToBin(dir / "folder.mnt", dir / "out.mn", DefaultMenuFileKey()); },
       "folder.mnt：Is a directory", 0},
      {"folder as menu", [&] { ReadMenuAdminFromFile(admin, dir / "folder.mnt", true); }, "Is a directory", 0},
      {"endless device", [&] { BinToText("/dev/zero", dir / "out.mnt", DefaultMenuFileKey()); },
       "/dev/zero：Not a regular file", 0},
      {"300 MB of zeros", [&] { BinToText(zeros, dir / "out.mnt", DefaultMenuFileKey()); },
       "zeros.mn：不是本系统的二进制文件", 4},
      {"text over the limit", [&] { TextToBin(big_text, dir / "out.mn", DefaultMenuFileKey()); },
       "big.mnt：File too large", 0},
  };
  for (const Case& c : cases) {
    // A fresh counter for each case, so the limit applies to that case alone.
    testing_support::CountingFiles counting;
    const std::string error = ErrorOf(c.run);
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    EXPECT_LE(counting.bytes_read(), c.max_bytes_read) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mn"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mnt"));
  // The folder case asked to replace, yet the admin still holds its one item.
  EXPECT_EQ(admin.Count(), 1);
}

TEST(MenuFiles, AFailedSaveNamesTheFileAndTheCause) {
  TempDir dir;
  std::filesystem::create_directory(dir / "menu.mn");
  auto source = dir.WriteFile("a.mnt", kMenu);
  // The target path is a folder, so the replacement fails; the message carries the full path and
  // the cause.
  EXPECT_NE(ErrorOf([&] { TextToBin(source, dir / "menu.mn", DefaultMenuFileKey()); })
                .find("不能写文件 " + (dir / "menu.mn").string() + "：Is a directory"),
            std::string::npos);
}

namespace {

// Text of a menu nested `levels` deep, one item a level.
std::string NestedMenuText(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += std::string(static_cast<size_t>(i) * 2, ' ') + "第" + std::to_string(i) + "级\n";
  return text;
}

// Runs `f` on a thread with a small stack, as a menu walk may meet in a host.
template <typename F>
void OnSmallStack(F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB, far less than a 3000-deep recursion would need.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the function pointer pthread_create takes; f stays alive
  // because the join comes before returning.
  auto body = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

TEST(MenuText, NestingIsLimitedWhenReadAndWrittenAndCountingNeedsNoDeepStack) {
  // As deep as allowed: read, counted and written back unchanged.
  std::string deepest = NestedMenuText(kMenuMaxDepth);
  auto items = ParseMenuText(deepest);
  TMenuAdmin admin;
  admin.Items = items;
  // One item per level, so the count equals the depth, 16.
  EXPECT_EQ(admin.Count(), kMenuMaxDepth);
  EXPECT_EQ(MenuText(items), deepest);

  EXPECT_NE(std::string(kMenuTooDeep).find(std::to_string(kMenuMaxDepth)), std::string::npos);  // names the limit
  // One level more, and a file 3,000 levels deep, are refused at the first
  // line too deep, with the limit's own message.
  for (int levels : {kMenuMaxDepth + 1, 3000}) {
    std::string error = ErrorOf([&] { ParseMenuText(NestedMenuText(levels)); });
    EXPECT_NE(error.find(kMenuTooDeep), std::string::npos) << levels << ": " << error;
    EXPECT_NE(error.find("第 " + std::to_string(kMenuMaxDepth + 1) + " 行"), std::string::npos) << error;
  }

  // A menu built in code is counted without recursion, and refused when written.
  TMenuAdmin built;
  built.Items.push_back({"第0级"});
  TMenuItem* last = &built.Items.back();
  // Builds a chain 3000 items deep by descending into each new last child.
  for (int i = 1; i < 3000; ++i) {
    last->children.push_back({"第" + std::to_string(i) + "级"});
    last = &last->children.back();
  }
  int counted = 0;
  // Count walks with its own list instead of recursing, so 3000 levels fit the small stack.
  OnSmallStack([&] { counted = built.Count(); });
  EXPECT_EQ(counted, 3000);
  std::string written = "(not run)";
  // WriteItems recurses, but it throws at depth 16 before going deeper, so writing also fits.
  OnSmallStack([&] { written = ErrorOf([&] { MenuText(built.Items); }); });
  EXPECT_NE(written.find(kMenuTooDeep), std::string::npos) << written;
}
