// Sheet streams and files: the bytes of a new sheet assembled by hand, the
// stored lists and sectors, the styler's styles, a rich sheet that comes back
// the same, damaged and foreign streams, and saving files safely.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "rich_sheet.h"
#include "testing/child_process.h"
#include "testing/counting_files.h"
#include "testing/gbk.h"
#include "testing/temp_dir.h"
#include "zqbase/compstream.h"
#include "zqbase/exceptions.h"
#include "zqengine/errors.h"
#include "zqengine/sheet.h"

namespace zqengine {
namespace {

using testing_sheet::BitmapData;
using testing_sheet::FillRichSheet;
using testing_sheet::Put;
using testing_sheet::TinyBitmap;
using testing_support::Hex;

// Assembles expected bytes by hand.
class Bytes {
 public:
  // Every appender adds to the same buffer and returns the builder, so one expression can chain a
  // whole stream, as the expected sheet bytes below do.
  Bytes& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  // Only the low byte of v is kept, so callers pass values from 0 to 255: type bytes, end markers
  // and short lengths.
  Bytes& u8(int v) {
    out_ += static_cast<char>(v);
    return *this;
  }
  // Two bytes, least significant first; any higher bits of v are dropped.
  Bytes& i16(int v) { return le(v, 2); }
  Bytes& i32(int64_t v) { return le(v, 4); }
  // Writes the n lowest bytes of v, least significant first. A negative value goes through its
  // two's complement as uint64_t: le(-11, 4) gives F5 FF FF FF.
  Bytes& le(int64_t v, int n) {
    for (int i = 0; i < n; ++i)
      out_ += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // A short string is one length byte and then the bytes, so ss("sCols") gives 05 and then the
  // five letters. The length wraps past 255, so only names and short texts go through here.
  Bytes& ss(std::string_view s) { return u8(static_cast<int>(s.size())).raw(s); }
  // A long string has a four-byte length, so str("Arial") is 05 00 00 00 and then the five
  // letters, nine bytes in all.
  Bytes& str(std::string_view s) { return i32(static_cast<int64_t>(s.size())).raw(s); }
  // The property name alone: the caller appends the type byte and the value that follows it.
  Bytes& prop(std::string_view name) { return ss(name); }
  const std::string& bytes() const { return out_; }

 private:
  // Holds every byte appended so far; bytes() hands out a reference to it, not a copy.
  std::string out_;
};

// A base style record as a new sheet writes it.
std::string BaseStyleRecord(bool client) {
  // The body adds up to 95 bytes: 2 for the i16, 9 for "Arial", 11 words of 4 bytes, 8 zero words
  // and 5 more words. With its length word the record is 99 bytes, the size the counts below use.
  // The client and title records differ only in the colour, frame, layout and last words.
  Bytes body;
  body.i16(0x03FF).str("Arial").i32(1).i32(0).i32(-11).i32(static_cast<int32_t>(0x80000008));
  body.i32(953).i32(0).i32(0);
  for (int w = 0; w < 8; ++w) body.i32(0);
  body.i32(static_cast<int32_t>(client ? 0x80000005 : 0x8000000F));  // colour
  body.i32(client ? 0 : 1);                                          // frame
  body.i32(0);                                                       // cell styles
  body.i32(client ? 0x02100000 : 0x00220000);                        // layout
  body.i32(255);
  body.i32(client ? static_cast<int32_t>(0x8000000F) : 0);
  // The length word counts itself as well as the body, so a 95-byte body is prefixed with 99.
  return Bytes().i32(static_cast<int64_t>(body.bytes().size()) + 4).raw(body.bytes()).bytes();
}

// Each test starts and ends with the manager reset. SetUp registers the cell classes in between,
// because reading a cell record needs its class to be registered; the unknown-class test relies on
// this.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  void TearDown() override { ResetManagerForTesting(); }

  // The whole saved stream as a string, for comparing with hand-made bytes or splicing into.
  static std::string Save(TZQSheet& sheet) {
    zqbase::MemoryStream out;
    sheet.SaveToStream(out);
    return out.Bytes();
  }
  // Reads a stream from the start of the bytes into an existing sheet, so whatever the sheet held
  // before is replaced by the read.
  static void Load(TZQSheet& sheet, const std::string& bytes) {
    zqbase::MemoryStream in(bytes);
    sheet.LoadFromStream(in);
  }
  // The "ZQData" bytes of a saved sheet.
  static std::string DataOf(const std::string& stream) {
    // The search looks for the name with its length byte 6 and its type byte 0x0A. Skipping 1 + 6
    // + 1 = 8 bytes lands on the block's length word; that many bytes follow it.
    const size_t at = stream.find("\x06ZQData\x0A");
    EXPECT_NE(at, std::string::npos);
    zqbase::MemoryStream in(stream.substr(at + 8));
    const int32_t n = in.ReadI32();
    return in.ReadBytes(n);
  }
};

TEST_F(FileTest, ANewDemoSheetWritesTheBytesAssembledByHand) {
  TZQStyler styler;
  styler.SetName("DemoStyler");
  TZQSheet sheet;
  sheet.SetName("DemoSheet");
  sheet.SetTitle("DemoSheet");
  sheet.SetStyler(&styler);
  // The setters mark the sheet modified; the save below must clear that again.
  ASSERT_TRUE(sheet.Modified());

  Bytes data;
  // The data block: signature, client record, title record, a zero flags byte, then one zero word
  // for each of the four sectors, all of which have lines both ways in a new sheet.
  data.raw("ZQG\x16").raw(BaseStyleRecord(true)).raw(BaseStyleRecord(false)).u8(0);
  for (int i = 0; i < 4; ++i) data.i32(0);
  // 4 + 2 * 99 + 1 + 4 * 4 = 219, the length the ZQData property announces below.
  ASSERT_EQ(data.bytes().size(), 219u);

  Bytes b;
  // The header is the signature, then the class name and the component name, each as a short
  // string.
  b.raw("TPF0").ss("TZQSheet").ss("DemoSheet");
  // Each property is a name, a type byte and a value in the form that type needs. Here 0x02 takes
  // one byte, 0x06 and 0x07 take a short string, 0x08 takes nothing, 0x0B takes names up to a zero
  // byte, and 0x0A takes a length word and then the bytes.
  b.prop("Title").u8(0x06).ss("DemoSheet");
  b.prop("PrintMarginLeft").u8(0x02).u8(0).prop("PrintMarginTop").u8(0x02).u8(0);
  b.prop("PrintMarginRight").u8(0x02).u8(0).prop("PrintMarginBottom").u8(0x02).u8(0);
  b.prop("PrintMode").u8(0x07).ss("pmNormal").prop("PrintScale").u8(0x02).u8(100);
  b.prop("PrintHidden").u8(0x08);
  b.prop("PrintTitles").u8(0x0B).ss("sCols").ss("sRows").u8(0);
  b.prop("PrintGridLines").u8(0x08).prop("Styler").u8(0x07).ss("DemoStyler");
  // The counts and sizes of a new sheet: 5 columns 60 wide and 5 rows 15 high, with one title line
  // each way.
  b.prop("ColCount").u8(0x02).u8(5).prop("ColDefWidth").u8(0x02).u8(60);
  b.prop("ColMaxWidth").u8(0x02).u8(0).prop("RowCount").u8(0x02).u8(5);
  b.prop("RowDefHeight").u8(0x02).u8(15).prop("RowMaxHeight").u8(0x02).u8(0);
  b.prop("TitleCols").u8(0x02).u8(1).prop("TitleRows").u8(0x02).u8(1);
  b.prop("ReadOnly").u8(0x08);
  b.prop("ZQData").u8(0x0A).i32(219).raw(data.bytes());
  // The first zero ends the property list and the last one ends the list of children; the
  // child-component test inserts before this last byte.
  b.u8(0).u8(0);
  // Comparing as hex makes a failure show the differing bytes in readable form.
  EXPECT_EQ(Hex(Save(sheet)), Hex(b.bytes()));
  EXPECT_FALSE(sheet.Modified());

  // And the hand-made bytes read back.
  TZQSheet back;
  // A column count set before loading shows that the count read from the stream replaces it.
  back.SetColCount(9);
  Load(back, b.bytes());
  EXPECT_EQ(back.Title(), "DemoSheet");
  // The stream holds only the styler's name, and the read resolves it to this same styler object.
  EXPECT_EQ(back.Styler(), &styler);
  EXPECT_EQ(back.ColCount(), 5);
  EXPECT_EQ(back.Name(), "");  // an instance keeps its own name
  EXPECT_FALSE(back.Modified());
  // Header lengths: an unnamed sheet has 4 + 9 + 1 = 14 bytes before its first property, and
  // "DemoSheet" makes that 4 + 9 + 10 = 23. Comparing from there checks every byte after the name.
  EXPECT_EQ(Save(back).substr(14), Save(sheet).substr(23));  // all but the name
}

TEST_F(FileTest, ListsAndSectorsAreStoredOnlyWhereTheyHoldSomething) {
  {
    TZQSheet sheet;
    // Without title rows, the sectors that lie in the title rows have no lines one way and are not
    // written.
    sheet.SetTitleRows(0);
    const std::string data = DataOf(Save(sheet));
    // Signature, two records, flags, then sRows and sClient only.
    EXPECT_EQ(data.size(), 4 + 2 * 99 + 1 + 2 * 4u);
    TZQSheet back;
    Load(back, Save(sheet));
    EXPECT_EQ(back.TitleRows(), 0);
  }
  {
    TZQSheet sheet;
    sheet.SetSize(2, sCols, 80);
    const std::string data = DataOf(Save(sheet));
    // Offset 202 is the flags byte, right after the 4 signature bytes and the two 99-byte records.
    // A size set on a body column gives it the value 0x04, and the list follows from offset 203.
    EXPECT_EQ(static_cast<uint8_t>(data[202]), 0x04);
    zqbase::MemoryStream list(data.substr(203));
    EXPECT_EQ(list.ReadU8(), 0);
    EXPECT_EQ(list.ReadI32(), 5);  // Count = ColCount
    EXPECT_EQ(list.ReadI32(), 1);
    TZQSheet back;
    Load(back, Save(sheet));
    EXPECT_EQ(back.GetSize(2, sCols), 80);
    // Column 1 was never sized, so it reads back at the default width, 60.
    EXPECT_EQ(back.GetSize(1, sCols), 60);
  }
  {
    TZQSheet sheet;
    sheet.SetLineVisible(0, sRows, false);
    const std::string data = DataOf(Save(sheet));
    // A hidden row sets a different flags value than a sized column does.
    EXPECT_EQ(static_cast<uint8_t>(data[202]), 0x88);
    TZQSheet back;
    Load(back, Save(sheet));
    EXPECT_FALSE(back.IsLineVisible(0, sRows));
    // While the row is hidden, its line size still reads as the default. Showing the row again
    // leaves it at 15, so hiding does not overwrite the size.
    EXPECT_EQ(back.GetLineSize(0, sRows), 15);
    back.SetLineVisible(0, sRows, true);
    EXPECT_EQ(back.GetSize(0, sRows), 15);
  }
}

TEST_F(FileTest, SignatureVersionIsNotCheckedButTheLettersAre) {
  TZQSheet sheet;
  sheet.SetText(1, 1, "kept");
  std::string bytes = Save(sheet);
  const size_t at = bytes.find("ZQG\x16");
  // The byte after "ZQG" is changed, and the load still takes the cell: that byte is not compared.
  bytes[at + 3] = 0x17;
  TZQSheet back;
  Load(back, bytes);
  EXPECT_EQ(back.FindCell(1, 1)->AsString(), "kept");

  bytes[at + 2] = 'X';
  // The sheet is marked modified before the failing load, to show the failure leaves it
  // unmodified.
  back.SetModified(true);
  try {
    Load(back, bytes);
    FAIL() << "loaded a wrong signature";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Unknown ZQGrid stream format!");
  }
  // The cell from the earlier good load is gone, so a refused signature still clears the sheet
  // first; the load also ends its update.
  EXPECT_EQ(back.FindCell(1, 1), nullptr);
  EXPECT_FALSE(back.Modified());
  EXPECT_FALSE(back.Updating());
}

TEST_F(FileTest, DesignTimePropertiesEventsAndChildrenAreSkipped) {
  TZQSheet sheet;
  sheet.SetTitle("kept");
  sheet.SetText(1, 1, "cell");
  std::string bytes = Save(sheet);
  const std::string extra = Bytes()
                                .prop("Tag")
                                .u8(0x03)
                                .i16(500)
                                .prop("Left")
                                .u8(0x02)
                                .u8(16)
                                .prop("Top")
                                .u8(0x03)
                                .i16(300)
                                .prop("OnCellChanged")
                                .u8(0x07)
                                .ss("FormCellChanged")
                                .bytes();
  // Offset 14 is the end of the header of an unnamed sheet (4 + 9 + 1), so the foreign properties
  // come first. Each one uses a value type the reader must step over: 0x03 with two bytes, 0x02
  // with one, 0x07 with a short string.
  bytes.insert(14, extra);  // after the header
  // A child component before the final end marker.
  bytes.insert(bytes.size() - 1,
               Bytes().ss("TZQStyler").ss("Inner").prop("Tag").u8(0x02).u8(1).u8(0).u8(0).bytes());
  TZQSheet back;
  Load(back, bytes);
  EXPECT_EQ(back.Title(), "kept");
  EXPECT_EQ(back.FindCell(1, 1)->AsString(), "cell");
  // The Tag written in the stream is not applied, and no child component is created.
  EXPECT_EQ(back.Tag(), 0);
  EXPECT_EQ(back.ComponentCount(), 0);
}

TEST_F(FileTest, AStreamWithoutDataLeavesNoCellsOfTheDocumentBefore) {
  TZQSheet sheet;
  sheet.SetText(0, 0, "old");
  const std::string bare =
      Bytes().raw("TPF0").ss("TZQSheet").ss("").prop("ColCount").u8(0x02).u8(3).u8(0).u8(0).bytes();
  Load(sheet, bare);
  // The cell set before the load does not survive even though the stream holds no cell data; the
  // column count is still taken from the stream.
  EXPECT_EQ(sheet.FindCell(0, 0), nullptr);
  EXPECT_EQ(sheet.ColCount(), 3);
}

TEST_F(FileTest, StylerWritesItsStylesOnlyWhenItHasSome) {
  TZQStyler empty;
  zqbase::MemoryStream none;
  zqbase::WriteComponent(none, empty, empty);
  // A styler with no styles writes no "Styles" property at all.
  EXPECT_EQ(none.Bytes().find("Styles"), std::string::npos);

  TZQStyler styler;
  styler.AddStyle("Money")->SetColor(zqbase::clYellow);
  styler.AddStyle("行高")->SetFrame(frFlatDown);
  zqbase::MemoryStream out;
  zqbase::WriteComponent(out, styler, styler);
  // Writing the component clears the styler's modified flag.
  EXPECT_FALSE(styler.Modified());

  TZQStyler back;
  back.AddStyle("Existing");
  // Marked modified so the next check shows a read clears the flag.
  back.SetModified(true);
  out.SetPosition(0);
  // The position is rewound to 0 so the same bytes are read again from their start.
  zqbase::ReadComponent(out, back, back);
  ASSERT_EQ(back.StyleCount(), 3);  // appended to the one there
  EXPECT_EQ(back.Style(1)->Alias(), "Money");
  EXPECT_EQ(back.Style(1)->Color(), zqbase::clYellow);
  EXPECT_EQ(back.Style(2)->Alias(), "行高");
  EXPECT_EQ(back.Style(2)->Frame(), frFlatDown);
  EXPECT_FALSE(back.Modified());

  // A stream without "Styles" leaves the list as it is; a duplicate alias
  // ends the reading with its error.
  none.SetPosition(0);
  // A stream with no "Styles" property leaves the styles already in the list alone.
  zqbase::ReadComponent(none, back, back);
  EXPECT_EQ(back.StyleCount(), 3);
  out.SetPosition(0);
  try {
    zqbase::ReadComponent(out, back, back);
    FAIL() << "read a duplicate alias";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Style named \"Money\" already exists!");
  }
  // The failing read still leaves three styles: neither "Money" nor the style after it in the
  // stream was added.
  EXPECT_EQ(back.StyleCount(), 3);
}

TEST_F(FileTest, ARichSheetComesBackTheSame) {
  TZQStyler styler;
  styler.SetName("RichStyler");
  TZQSheet sheet;
  FillRichSheet(sheet, styler);
  const std::string first = Save(sheet);

  TZQSheet back;
  Load(back, first);
  // Every record of the rich sheet has a registered class, so none is passed over.
  EXPECT_EQ(back.SkippedRecords(), 0);
  EXPECT_FALSE(back.Modified());
  // A resave that is byte for byte the same shows nothing was lost or reordered by the read.
  EXPECT_EQ(Hex(Save(back)), Hex(first));

  EXPECT_EQ(back.Author(), "作者 四字节𠀀");
  EXPECT_EQ(back.Title(), "行高 GBK");
  EXPECT_EQ(back.PrintScale(), 150);
  EXPECT_EQ(back.PrintMode(), pmCustom);
  EXPECT_EQ(back.PrintTitles(), AxisBit(sCols));
  EXPECT_EQ(back.PrintMargin(3), 13);
  EXPECT_TRUE(back.ReadOnly());
  EXPECT_EQ(back.Background().Width(), 2);
  EXPECT_EQ(back.Styler(), &styler);
  EXPECT_EQ(back.TitleRows(), 2);
  EXPECT_EQ(back.FindCell(0, 0)->GetText(), sheet.FindCell(0, 0)->GetText());
  EXPECT_EQ(back.FindCell(3, 0)->GetText(), "12.50%");
  EXPECT_EQ(back.FindCell(1, 0)->AsInteger(), 1);
  EXPECT_EQ(back.FindCell(1, 0)->AsString(), "一\r\ntwo\r\n");
  EXPECT_EQ(back.FindCell(2, 0)->AsInteger(), -70000);
  EXPECT_EQ(back.FindCell(4, 0)->GetBasedOn(), styler.FindStyle("Money"));
  EXPECT_EQ(back.FindCell(4, 0)->Color(), zqbase::clYellow);
  EXPECT_EQ(back.FindCell(0, 2)->GetBasedOn(), styler.FindStyle("Note"));
  EXPECT_EQ(back.FindCell(0, 1)->GetText(), "Yes");
  // A formula's error is not stored: the next calculation finds it again.
  EXPECT_EQ(static_cast<TZQCFormula*>(back.FindCell(4, 1))->Formula(), "1/0");
  // The error code is found again only by calculating: it is not part of what the load gives.
  back.Recalculate();
  EXPECT_EQ(static_cast<TZQCFormula*>(back.FindCell(4, 1))->ErrorCode(),
            TZQCFormula::kDivZeroError);
  EXPECT_EQ(back.FindCell(4, 1)->GetText(), sheet.FindCell(4, 1)->GetText());
  EXPECT_EQ(back.FindCell(5, 1)->GetText(), sheet.FindCell(5, 1)->GetText());
  EXPECT_EQ(back.FindCell(2, 1)->AsString(), "https://example.com/行");
  EXPECT_EQ(back.GetPicture(3, 1)->Data(), BitmapData(TinyBitmap()));
  EXPECT_EQ(back.FindCell(-1, -2)->AsString(), "corner");
  EXPECT_EQ(back.FindCell(5, 3)->GetHint(), "提示 with ext hint");
  EXPECT_EQ(back.FindCell(5, 3)->Color(), zqbase::clBlack);
  EXPECT_EQ(back.FindCell(5, 3)->GetLine(sBias1), (TZQLine{3, zqbase::clNavy}));
  EXPECT_EQ(back.Section(sClient).Unions().size(), 2u);
  EXPECT_EQ(back.FindCell(1, 6)->AsString(), "merged");
  EXPECT_EQ(back.FindCell(4, 7), nullptr);
  EXPECT_FALSE(back.IsLineVisible(6, sCols));
  EXPECT_FALSE(back.IsLineVisible(-2, sRows));
  EXPECT_EQ(back.GetSize(2, sCols), 90);
  EXPECT_EQ(back.GetSize(-1, sCols), 30);
  EXPECT_TRUE(back.FindCell(7, 8)->AsBoolean());
  EXPECT_EQ(back.BaseClientStyle().ErrorColor(), 0x00336699);
  EXPECT_EQ(back.BaseTitleStyle().Font().Name(), "宋体");
}

TEST_F(FileTest, RecordsOfUnknownClassesAndGraphicsAreCountedOrKept) {
  TZQSheet sheet;
  sheet.SetText(0, 0, "a");
  // A picture whose graphic class is "TMetafile", with three raw bytes as its data.
  Put<TZQCPicture>(sheet, 1, 1).Picture().SetGraphic("TMetafile", std::string("\x01\x02\x03", 3));
  std::string bytes = Save(sheet);

  // The unknown graphic survives byte for byte.
  TZQSheet back;
  Load(back, bytes);
  EXPECT_EQ(back.GetPicture(1, 1)->GraphicClass(), "TMetafile");
  // The save of the loaded sheet gives back the very bytes, graphic data included.
  EXPECT_EQ(Save(back), bytes);

  // A cell class this program does not have is passed over and counted.
  const std::string id = Bytes().i32(953).bytes();  // TZQCString
  // Both base style records also hold the word 953, at offsets 35 and 134 after "ZQG", so the
  // search starts 200 bytes on to reach the first cell record instead.
  const size_t at = bytes.find(id, bytes.find("ZQG") + 200);
  ASSERT_NE(at, std::string::npos);
  // 4242 is an id that no registered class has, so the record with it cannot be read as a cell.
  bytes.replace(at, 4, Bytes().i32(4242).bytes());
  Load(back, bytes);
  EXPECT_EQ(back.SkippedRecords(), 1);
  // Only the record with the changed id is lost: the picture after it is still read, so one
  // skipped record does not end the reading.
  EXPECT_EQ(back.FindCell(0, 0), nullptr);
  EXPECT_NE(back.GetPicture(1, 1), nullptr);
}

TEST_F(FileTest, StyleIndexesWithoutTheirStylerLoseTheirStyleOnly) {
  TZQStyler styler;
  TZQSheet sheet;
  sheet.SetStyler(&styler);
  TZQStyle* style = nullptr;
  // The loop leaves style pointing at the last of the 100 styles, the one at index 99.
  for (int i = 0; i < 100; ++i) style = styler.AddStyle("s" + std::to_string(i));
  sheet.GetCell(1, 1)->SetBasedOn(style);  // index 99
  sheet.SetText(1, 1, "value");
  TZQCell* number = sheet.Section(sClient).CellWithClass({2, 1}, &TZQCDouble::StaticClass());
  number->SetBasedOn(style);
  number->SetFormat("0.00");
  const std::string bytes = Save(sheet);

  TZQStyler empty;
  TZQSheet back;
  back.SetStyler(&empty);
  Load(back, bytes);  // the styler has no name: the stream names none
  EXPECT_EQ(back.FindCell(1, 1)->AsString(), "value");
  // The new styler has no style at index 99, so the link to a style is dropped while the value
  // stays.
  EXPECT_EQ(back.FindCell(1, 1)->GetBasedOn(), nullptr);
  // The format the cell's record holds stays the cell's, and saves again.
  EXPECT_EQ(back.FindCell(2, 1)->Format(), "0.00");
  // The format is held by the cell itself rather than by its style, which is why it survives
  // losing the style and is written again below.
  EXPECT_TRUE(back.FindCell(2, 1)->Owns(prControl));
  TZQSheet again;
  Load(again, Save(back));
  EXPECT_EQ(again.FindCell(2, 1)->Format(), "0.00");
}

TEST_F(FileTest, FormattingBeyondAReducedCountStaysOut) {
  TZQSheet sheet;
  sheet.SetRowCount(8);
  // Row 6 is inside the count of 8 when the colour and the bottom line are set.
  sheet.GetCell(2, 6)->SetColor(zqbase::clRed);
  TZQSectionRange(sheet.Section(sClient), {1, 6, 3, 7}).SetLine(sBottom, {1, zqbase::clBlue});
  // Lowering the count to 3 leaves the formatting at row 6 past the last row.
  sheet.SetRowCount(3);
  TZQSheet back;
  Load(back, Save(sheet));
  back.SetRowCount(8);
  // After the count is raised on the loaded sheet, attribute 4 at column 2, row 6 equals the
  // section's base word, so the formatting past the lowered count was not written.
  EXPECT_EQ(back.Section(sClient).GetAttr(4, 2, 6), sheet.Section(sClient).BaseWord(4));
}

TEST_F(FileTest, CountsPastTheCapacityAndHugeBlocksAreRefused) {
  TZQSheet sheet;
  std::string bytes = Save(sheet);
  const size_t at = bytes.find(
      "\x08"
      "ColCount\x02\x05");
  ASSERT_NE(at, std::string::npos);
  std::string huge = bytes;
  // "ColCount" is 8 letters long, so at + 9 is its type byte. The type 0x02 with its value 5 (two
  // bytes) is replaced by type 0x04 with the four-byte value 0x7FFFFFFF.
  huge.replace(at + 9, 2, Bytes().u8(0x04).i32(0x7FFFFFFF).bytes());
  TZQSheet back;
  back.SetText(0, 0, "x");
  EXPECT_THROW(Load(back, huge), EZQGridError);
  // Even a count that is refused leaves the sheet cleared, and never stuck in an update.
  EXPECT_EQ(back.FindCell(0, 0), nullptr);
  EXPECT_FALSE(back.Updating());

  // A colour table entry past the positions a sheet can hold: refused
  // before its directory is made.
  TZQSheet one;
  one.Section(sClient).SetAttr(4, {1, 1, 2, 2}, zqbase::clRed);
  std::string far = Save(one);
  // The body is the last block: ... section index, 64 bytes of slots, end markers.
  const size_t section = far.size() - 2 - 64 - 4;
  // With a single coloured block, the word just before the 64 slot bytes is 0; the assert confirms
  // this before the word is replaced.
  ASSERT_EQ(Hex(far.substr(section, 4)), "00000000");
  far.replace(section, 4, Bytes().i32(65535).bytes());
  EXPECT_THROW(Load(back, far), EZQGridError);
}

// Lowering a count zeroes the explicit entries past it but keeps the
// sections they lay in; the file must still read.
TEST_F(FileTest, EntriesPastALoweredCountSaveAndReadBack) {
  const struct {
    const char* what;
    // Each case sets entries on both sides of a later count, then lowers the count below the far
    // entry.
    std::function<void(TZQSheet&)> make;
  } cases[] = {
      {"row heights",
       [](TZQSheet& s) {
         s.SetRowCount(60);
         s.SetLineSize(3, sRows, 30);
         s.SetLineSize(53, sRows, 22);
         s.SetRowCount(40);
       }},
      {"column widths",
       [](TZQSheet& s) {
         s.SetColCount(60);
         s.SetLineSize(3, sCols, 90);
         s.SetLineSize(53, sCols, 22);
         s.SetColCount(40);
       }},
      {"hidden rows",
       [](TZQSheet& s) {
         s.SetRowCount(60);
         s.SetLineVisible(3, sRows, false);
         s.SetLineVisible(53, sRows, false);
         s.SetRowCount(40);
       }},
      {"title row heights",
       [](TZQSheet& s) {
         s.SetTitleRows(40);
         s.SetLineSize(-35, sRows, 30);  // title list index 5
         s.SetLineSize(-2, sRows, 22);   // index 38
         s.SetTitleRows(20);
       }},
      {"colours in columns",
       [](TZQSheet& s) {
         s.SetColCount(60);
         s.GetCell(3, 1)->SetColor(zqbase::clBlue);
         s.GetCell(53, 1)->SetColor(zqbase::clRed);
         s.SetColCount(40);
       }},
  };
  // Every case writes the same path, and each save replaces the previous file.
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    TZQSheet sheet;
    c.make(sheet);
    sheet.SetText(0, 0, "important");
    const std::string path = (dir / "lowered.zqf").string();
    sheet.SaveToFile(path);
    TZQSheet back;
    try {
      back.LoadFromFile(path);
    } catch (const EZQGridError& e) {
      // The failure is recorded and the case skipped, so one refused file does not hide the
      // results of the cases after it.
      ADD_FAILURE() << c.what << ": " << e.what();
      continue;
    }
    ASSERT_NE(back.FindCell(0, 0), nullptr) << c.what;
    EXPECT_EQ(back.FindCell(0, 0)->AsString(), "important") << c.what;
    for (TZQAxis axis : {sCols, sRows}) {
      // The loop covers the title lines at negative positions and then the body lines, for both
      // axes.
      for (int32_t line = -back.TitleCount(axis); line < back.Count(axis); ++line) {
        EXPECT_EQ(back.GetLineSize(line, axis), sheet.GetLineSize(line, axis)) << c.what;
        EXPECT_EQ(back.IsLineVisible(line, axis), sheet.IsLineVisible(line, axis)) << c.what;
      }
    }
    // A cell that is absent on either side counts as colour 0, so an absent cell matches only
    // another absent cell or a cell of colour 0.
    EXPECT_EQ(back.FindCell(3, 1) != nullptr ? back.FindCell(3, 1)->Color() : 0,
              sheet.FindCell(3, 1) != nullptr ? sheet.FindCell(3, 1)->Color() : 0)
        << c.what;
    EXPECT_EQ(Hex(Save(back)), Hex(Save(sheet))) << c.what;
  }
}

// A sheet holds cells (and their formatting) outside its counts; they are
// saved, so they are read.
TEST_F(FileTest, CellsOutsideTheCountsSaveAndReadBack) {
  TZQSheet sheet;  // 5 x 5, one title line each way
  // Column 5 lies past the five body columns 0 to 4.
  sheet.SetText(5, 1, "right of the body");
  sheet.GetCell(5, 1)->SetColor(zqbase::clRed);
  sheet.GetCell(5, 1)->SetLine(sRight, {2, zqbase::clBlue});
  sheet.SetText(2, 9, "below the body");
  sheet.SetText(7, -1, "right of the column titles");
  sheet.SetText(-1, 6, "below the row titles");
  // A coloured range of row 12, columns 0 to 19, far below the five body rows.
  TZQSectionRange(sheet.Section(sClient), {0, 12, 20, 13}).SetColor(zqbase::clGreen);
  sheet.SetText(0, 0, "inside");
  const std::string saved = Save(sheet);
  TZQSheet back;
  ASSERT_NO_THROW(Load(back, saved));
  EXPECT_EQ(back.FindCell(5, 1)->AsString(), "right of the body");
  EXPECT_EQ(back.FindCell(5, 1)->Color(), zqbase::clRed);
  EXPECT_EQ(back.FindCell(5, 1)->GetLine(sRight), (TZQLine{2, zqbase::clBlue}));
  EXPECT_EQ(back.FindCell(2, 9)->AsString(), "below the body");
  EXPECT_EQ(back.FindCell(7, -1)->AsString(), "right of the column titles");
  EXPECT_EQ(back.FindCell(-1, 6)->AsString(), "below the row titles");
  // Column 19 is the last column of the range, so the right edge of the rect given above is not
  // part of it.
  EXPECT_EQ(back.Section(sClient).GetAttr(4, 19, 12), zqbase::clGreen);
  EXPECT_EQ(back.FindCell(0, 0)->AsString(), "inside");
  EXPECT_EQ(Hex(Save(back)), Hex(saved));
  // Raising the counts takes them in, as in the sheet that was saved.
  back.SetColCount(8);
  back.SetRowCount(10);
  // With 8 columns, column 5 is inside the body and the cell shows its text like any other.
  EXPECT_EQ(back.FindCell(5, 1)->GetText(), "right of the body");
}

// A cell put where its sector has no lines one way (the body of a sheet
// without rows, say) is kept until the lines come; raising a count drops
// nothing. Until then the file has no place for it (only sectors with lines
// both ways are stored); once the lines are there it is saved and read back.
TEST_F(FileTest, ACellWhereASectorHasNoLinesIsKeptUntilTheLinesCome) {
  const struct {
    const char* what;
    std::function<void(TZQSheet&)> make;  // puts "keep" and leaves its sector without lines
    std::function<void(TZQSheet&)> raise;
    // The cell's position after make; the delete case moves the cell, so this is not always where
    // it was first put.
    int32_t column, row;  // where the cell is afterwards
  } cases[] = {
      {"the body of a 0 x 0 sheet, rows raised first",
       [](TZQSheet& s) {
         s.SetColCount(0);
         s.SetRowCount(0);
         s.SetText(2, 2, "keep");
       },
       [](TZQSheet& s) {
         s.SetRowCount(5);
         s.SetColCount(5);
       },
       2, 2},
      {"the body of a 0 x 0 sheet, columns raised first, to fewer than reach the cell",
       [](TZQSheet& s) {
         s.SetColCount(0);
         s.SetRowCount(0);
         s.SetText(4, 3, "keep");
         s.GetCell(4, 3)->SetColor(zqbase::clRed);
       },
       [](TZQSheet& s) {
         // Two columns and one row give the body lines both ways, so it is stored, and the cell at
         // column 4, row 3 is written as a cell outside the counts.
         s.SetColCount(2);
         s.SetRowCount(1);
       },
       4, 3},
      {"the row titles of a sheet without rows",
       [](TZQSheet& s) {
         s.SetRowCount(0);
         s.SetText(-1, 3, "keep");
       },
       [](TZQSheet& s) { s.SetRowCount(4); }, -1, 3},
      {"the column titles of a sheet without columns",
       [](TZQSheet& s) {
         s.SetColCount(0);
         s.SetText(6, -1, "keep");
       },
       [](TZQSheet& s) { s.SetColCount(1); }, 6, -1},
      {"the body, its column count lowered meanwhile but not past the cell",
       [](TZQSheet& s) {
         s.SetRowCount(0);
         s.SetText(2, 1, "keep");
         s.SetColCount(3);
       },
       [](TZQSheet& s) { s.SetRowCount(2); }, 2, 1},
      {"the body, every column deleted before a cell beyond them",
       [](TZQSheet& s) {
         s.SetText(7, 1, "keep");
         s.InsertColumns(0, -5);  // the cell moves to column 2 of none
       },
       [](TZQSheet& s) { s.SetColCount(3); }, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZQSheet sheet;
    c.make(sheet);
    // The sector that holds the cell must be empty at this point, or the early load below would
    // prove nothing.
    ASSERT_TRUE(sheet.Section(sheet.SectorOf(c.column, c.row)).SectorBounds().IsEmpty());
    ASSERT_NE(sheet.FindCell(c.column, c.row), nullptr);
    TZQSheet early;
    Load(early, Save(sheet));
    // A save made while the sector has no lines leaves the cell out, though the sheet itself still
    // holds it.
    EXPECT_EQ(early.FindCell(c.column, c.row), nullptr) << "a sector without lines is stored";
    c.raise(sheet);
    ASSERT_NE(sheet.FindCell(c.column, c.row), nullptr);
    EXPECT_EQ(sheet.FindCell(c.column, c.row)->AsString(), "keep");
    const std::string saved = Save(sheet);
    TZQSheet back;
    Load(back, saved);
    ASSERT_NE(back.FindCell(c.column, c.row), nullptr);
    EXPECT_EQ(back.FindCell(c.column, c.row)->AsString(), "keep");
    EXPECT_EQ(back.FindCell(c.column, c.row)->Color(), sheet.FindCell(c.column, c.row)->Color());
    // The loaded sheet saves the same bytes, so the cell goes through the file unchanged.
    EXPECT_EQ(Hex(Save(back)), Hex(saved));
  }
  // Lowering a count to 0 drops every line of that axis, the edge of the
  // first line included: nothing comes back when the lines do.
  for (TZQAxis axis : {sCols, sRows}) {
    TZQSheet lowered;
    const int32_t column = axis == sCols ? 0 : 1;
    const int32_t row = axis == sCols ? 1 : 0;
    // The edge that lies on the axis being emptied: the left side for columns, the top for rows.
    const TZQSide edge = axis == sCols ? sLeft : sTop;
    lowered.SetText(column, row, "gone");
    lowered.GetCell(column, row)->SetLine(edge, {1, zqbase::clBlue});
    lowered.SetCount(axis, 0);
    lowered.SetCount(axis, 5);
    EXPECT_EQ(lowered.FindCell(column, row), nullptr) << int{axis};
    // GetCell makes a new cell here, and its zero-thickness line shows the old edge was dropped
    // along with the cell.
    EXPECT_EQ(lowered.GetCell(column, row)->GetLine(edge).thickness, 0) << int{axis};
  }
}

// What a sheet reads back is what it saved, down to the bytes it saves next.
TEST_F(FileTest, ASheetReadBackIsTheSheetThatWasSaved) {
  TZQStyler styler;
  styler.SetName("ReadBackStyler");
  styler.AddStyle("Money")->SetColor(zqbase::clYellow);
  const struct {
    const char* what;
    std::function<void(TZQSheet&)> make;
    std::function<void(TZQSheet&)> check;
  } cases[] = {
      {"a styled cell coloured over by a range keeps the range's colour",
       [&styler](TZQSheet& s) {
         s.SetStyler(&styler);
         s.GetCell(1, 1)->SetBasedOn(styler.FindStyle("Money"));
         // The range covers the styled cell at 1,1 and colours over what its style gives.
         TZQSectionRange(s.Section(sClient), {0, 0, 3, 3}).SetColor(zqbase::clRed);
       },
       [&styler](TZQSheet& s) {
         EXPECT_EQ(s.FindCell(1, 1)->GetBasedOn(), styler.FindStyle("Money"));
         EXPECT_EQ(s.FindCell(1, 1)->Color(), zqbase::clRed);
       }},
      {"a default size set above the maximum stays",
       [](TZQSheet& s) {
         s.SetColMaxWidth(50);
         // The default width stays above the maximum width; neither save nor load clamps it.
         s.SetColDefWidth(80);
       },
       [](TZQSheet& s) {
         EXPECT_EQ(s.ColDefWidth(), 80);
         EXPECT_EQ(s.ColMaxWidth(), 50);
       }},
      {"rows and attribute rows emptied again are not written",
       [](TZQSheet& s) {
         s.SetText(1, 1, "gone");
         s.Section(sClient).ClearCells({0, 0, 5, 5});
         s.GetCell(-1, 2)->SetColor(zqbase::clRed);
         // Putting back the base word on row 2 and clearing every cell leaves nothing to write, so
         // the data block must equal that of a new sheet.
         s.Section(sRows).SetAttr(4, {0, 2, 1, 3}, s.Section(sRows).BaseWord(4));
         s.Section(sRows).ClearCells({0, 0, 1, 5});
       },
       [](TZQSheet& s) {
         TZQSheet empty;
         EXPECT_EQ(Hex(DataOf(Save(s))), Hex(DataOf(Save(empty))));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TZQSheet sheet;
    c.make(sheet);
    const std::string saved = Save(sheet);
    TZQSheet back;
    Load(back, saved);
    // Check runs on both the loaded sheet and the original one, so a loaded sheet that differs
    // from its source fails even when its bytes match.
    EXPECT_EQ(Hex(Save(back)), Hex(saved));
    c.check(back);
    c.check(sheet);  // the sheet itself holds what a read gives
  }
}

// A saved stream whose "ZQData" is replaced by `data`.
std::string WithData(const std::string& stream, const std::string& data) {
  const size_t at = stream.find("\x06ZQData\x0A");
  EXPECT_NE(at, std::string::npos);
  // at + 8 is the length word of the old block and at + 12 is where its data starts. The splice
  // keeps everything up to the type byte, writes the new length and data, then resumes after the
  // old n data bytes.
  zqbase::MemoryStream in(stream.substr(at + 8, 4));
  const int32_t n = in.ReadI32();
  return stream.substr(0, at + 8) + Bytes().i32(static_cast<int64_t>(data.size())).bytes() + data +
         stream.substr(at + 12 + static_cast<size_t>(n));
}

TEST_F(FileTest, AFailedLoadLeavesTheCountsOfTheClearedSheet) {
  const std::string head =
      Bytes().raw("ZQG\x16").raw(BaseStyleRecord(true)).raw(BaseStyleRecord(false)).bytes();
  // A list here is a zero byte, the count and a zero word; the flags byte in front of it says
  // which list it is.
  auto list = [](int64_t count) { return Bytes().u8(0).i32(count).i32(0).bytes(); };
  const std::string section0 =
      Bytes().u8(0).i32(70).i32(1).i32(0).i32(90).raw(std::string(60, '\0')).bytes();
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"title column count past the capacity", head + "\x01" + list(0x7FFFFFFF)},
      {"body row count past the capacity", head + "\x08" + list(2000000)},
      {"hidden title column count past the capacity", head + "\x10" + list(0x7FFFFFFF)},
      {"valid row count, then no sectors", head + "\x08" + list(1000)},
      {"valid column widths, then no sectors", head + "\x04" + section0},
  };
  TZQSheet source;
  source.SetText(1, 1, "old");
  const std::string saved = Save(source);  // 5 x 5, one title line each way
  for (const auto& c : cases) {
    TZQSheet back;
    // Nine columns and a cell before the load, so the checks show what the failed load replaced.
    back.SetColCount(9);
    back.SetText(2, 2, "before");
    EXPECT_THROW(Load(back, WithData(saved, c.data)), EZQGridError) << c.what;
    // The counts the published properties gave, no explicit size, no cell.
    EXPECT_EQ(back.ColCount(), 5) << c.what;
    EXPECT_EQ(back.RowCount(), 5) << c.what;
    EXPECT_EQ(back.TitleCols(), 1) << c.what;
    EXPECT_EQ(back.TitleRows(), 1) << c.what;
    for (TZQAxis axis : {sCols, sRows}) {
      for (int part : {kTitlePart, kBodyPart}) {
        EXPECT_TRUE(back.SizeListOf(axis, part).IsEmpty()) << c.what;
      }
    }
    EXPECT_EQ(back.FindCell(2, 2), nullptr) << c.what;
    EXPECT_FALSE(back.Updating()) << c.what;
    // The sheet works on and saves a file that loads.
    back.SetText(-1, 0, "title");
    back.SetText(4, 4, "body");
    // A title column reads the default width 60, since no size list is left over from the damaged
    // data.
    EXPECT_EQ(back.GetSize(-1, sCols), 60) << c.what;
    TZQSheet again;
    Load(again, Save(back));
    EXPECT_EQ(again.TitleCols(), 1) << c.what;
    EXPECT_EQ(again.RowCount(), 5) << c.what;
    EXPECT_EQ(again.FindCell(-1, 0)->AsString(), "title") << c.what;
    EXPECT_EQ(again.FindCell(4, 4)->AsString(), "body") << c.what;
  }
}

TEST_F(FileTest, FilesSaveAndLoad) {
  testing_support::TempDir dir;
  const std::string path = (dir / "sheet.zqf").string();
  TZQSheet sheet;
  sheet.SetText(2, 2, "on disk");
  sheet.SaveToFile(path);
  EXPECT_FALSE(sheet.Modified());
  EXPECT_EQ(testing_support::TempDir::ReadFile(path), Save(sheet));
  TZQSheet back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.FindCell(2, 2)->AsString(), "on disk");
  // Only the file is in the folder, so the save leaves no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary left
  EXPECT_THROW(back.LoadFromFile((dir / "missing.zqf").string()), zqbase::EFOpenError);
  // A missing folder gives a create error, not a write error.
  EXPECT_THROW(sheet.SaveToFile((dir / "no" / "folder.zqf").string()), zqbase::EFCreateError);

  // A wrong signature on disk: an empty, unmodified sheet.
  std::string bytes = testing_support::TempDir::ReadFile(path);
  // The first letter of the signature is changed, which a load refuses.
  bytes[bytes.find("ZQG")] = 'X';
  dir.WriteFile("bad.zqf", bytes);
  EXPECT_THROW(back.LoadFromFile((dir / "bad.zqf").string()), EZQGridError);
  EXPECT_EQ(back.FindCell(2, 2), nullptr);
  // The refused file still clears the sheet, and leaves it unmodified.
  EXPECT_FALSE(back.Modified());
}

TEST_F(FileTest, AFailedSaveLeavesThePreviousFileWhole) {
  testing_support::TempDir dir;
  const std::string path = (dir / "sheet.zqf").string();
  TZQSheet sheet;
  sheet.SetText(0, 0, "first");
  sheet.SaveToFile(path);
  const std::string before = testing_support::TempDir::ReadFile(path);

  // i % 5 and i / 40 both range over 0 to 4, so 25 cells are each set 8 times; they end with 2500
  // characters, more than the 1 KB limit.
  for (int i = 0; i < 200; ++i) sheet.SetText(i % 5, i / 40, std::string(100, 'x'));
  ASSERT_TRUE(sheet.Modified());
  // A disk that takes no more than 1 KB per file.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1024;
  // Only the soft limit is lowered, so the old one can be restored straight after the save.
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(sheet.SaveToFile(path), zqbase::EWriteError);
  setrlimit(RLIMIT_FSIZE, &old);
  // The earlier file is still whole after the failed save.
  EXPECT_EQ(testing_support::TempDir::ReadFile(path), before);
  // A save that failed leaves the sheet modified.
  EXPECT_TRUE(sheet.Modified());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// What is no sheet file is refused with its cause, without waiting on it and
// after at most the component signature.
TEST_F(FileTest, OddFilesAreRefusedWithTheirCauseAfterAFewBytes) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir / "folder.zqf");
  // A named pipe with no writer: a read open on it would wait, and the case expects no byte to be
  // read.
  ASSERT_EQ(::mkfifo((dir / "pipe.zqf").c_str(), 0600), 0);
  // Sparse files: no disk space, and reading them would take seconds.
  std::filesystem::resize_file(dir.WriteFile("zeros.zqf", ""), 300u << 20);
  // One byte over the allowed size, starting with "TPF0"; it must be refused by its size after
  // those four bytes.
  std::filesystem::resize_file(dir.WriteFile("huge.zqf", "TPF0"), TZQSheet::kMaxSheetFileBytes + 1);
  struct Case {
    const char* file;
    std::string expect;  // the end of the message
    uint64_t max_bytes_read;
  };
  // max_bytes_read is 0 for the folder, the pipe and /dev/zero, which are refused before any read,
  // and 4 for the two sparse files.
  const Case cases[] = {
      {"folder.zqf", "folder.zqf\". Is a directory", 0},
      {"pipe.zqf", "pipe.zqf\". Not a regular file", 0},
      {"/dev/zero", "Cannot open file \"/dev/zero\". Not a regular file", 0},
      {"zeros.zqf", std::string(messages::kUnknownStreamFormat), 4},
      {"huge.zqf", "huge.zqf\". File too large (over 268435456 bytes)", 4},
  };
  for (const Case& c : cases) {
    TZQSheet sheet;
    sheet.SetText(1, 1, "before");
    testing_support::CountingFiles counting;
    // An absolute path such as /dev/zero is used as it is; any other name lies in the temporary
    // folder.
    const std::string path = c.file[0] == '/' ? std::string(c.file) : (dir / c.file).string();
    std::string message = "(no error)";
    try {
      sheet.LoadFromFile(path);
    } catch (const zqbase::EFOpenError& e) {
      message = e.what();
      EXPECT_NE(sheet.FindCell(1, 1), nullptr) << c.file;  // never touched
    } catch (const EZQGridError& e) {
      message = e.what();
      EXPECT_EQ(sheet.FindCell(1, 1), nullptr) << c.file;  // cleared, as for a bad stream
      EXPECT_FALSE(sheet.Modified()) << c.file;
    }
    EXPECT_TRUE(message.ends_with(c.expect)) << c.file << ": " << message;
    // counting reports the bytes read through files while it exists, which bounds how far each
    // refused file was read.
    EXPECT_LE(counting.bytes_read(), c.max_bytes_read) << c.file;
  }
}

TEST_F(FileTest, SavingKeepsTheFilesModeAndLinkAndAFailureNamesFileAndCause) {
  testing_support::TempDir dir;
  TZQSheet sheet;
  sheet.SetText(0, 0, "saved");
  const std::string path = (dir / "private.zqf").string();
  dir.WriteFile("private.zqf", "old");
  ::chmod(path.c_str(), 0600);
  // The link points at the file by a relative name, in the same folder.
  std::filesystem::create_symlink("private.zqf", dir / "link.zqf");
  // Under umask 022, a file created anew would come out 0644, so the 0600 checked below shows the
  // save kept the old file's mode.
  const mode_t old_mask = ::umask(022);
  sheet.SaveToFile((dir / "link.zqf").string());
  ::umask(old_mask);
  // The save writes through the link to its target and leaves the link itself in place.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.zqf"));
  EXPECT_EQ(testing_support::TempDir::ReadFile(path), Save(sheet));
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A file-size limit with SIGXFSZ at its default, which ends a process.
  for (int i = 0; i < 200; ++i) sheet.SetText(i % 5, i / 40, std::string(100, 'x'));
  const std::string before = testing_support::TempDir::ReadFile(path);
  // The limit is set only in the child process, so this process keeps its own limit and signal
  // state.
  const auto child = testing_support::RunInChild([&] {
    // Both limits are 1024 bytes, and SIGXFSZ is still at its default in the child.
    rlimit small{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &small);
    try {
      sheet.SaveToFile(path);
    } catch (const zqbase::EWriteError& e) {
      return std::string(e.what());
    }
    return std::string("(saved)");
  });
  // The child must exit normally, so the save may not let the signal end the process; the failure
  // must come back as a write error.
  EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
  EXPECT_EQ(child.output, "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(testing_support::TempDir::ReadFile(path), before);
  // Two entries are left, the file and its link, so no temporary stays after the failed save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // the file and its link, no temporary

  // A folder that is not there: named with the cause.
  try {
    sheet.SaveToFile((dir / "no" / "sheet.zqf").string());
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const zqbase::EFCreateError& e) {
    // The message names the file and gives the cause after it.
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + (dir / "no" / "sheet.zqf").string() +
                                         "\". No such file or directory");
  }
}

}  // namespace
}  // namespace zqengine
