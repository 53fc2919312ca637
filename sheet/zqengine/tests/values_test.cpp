/*
 * Tests for the cell value classes: their registration with the manager, display text from format
 * strings, parsing of variants, change reports, record round trips, drawing to a recording canvas,
 * box placement and link opening. FakeSheet is the sheet each test cell is bound to. It answers
 * formulas through a function the test sets, reports a row height of 17 and counts value changes.
 * The fixture clears and re-registers the manager around every test. Make builds cells on the fake
 * sheet, and RoundTrip writes a record and reads it into a fresh cell. UrlTest puts in a recording
 * shell and restores the earlier ports afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_dir.h"
#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"

using zqbase::Rect;
using zqbase::Size;
using zqbase::Variant;

namespace zqengine {
namespace {

using zqbase::MemoryStream;
using zqbase::RecordingCanvas;

// A sheet whose formulas are evaluated by a function the test gives.
class FakeSheet : public ZQCellSheet {
 public:
  // Must be set before a formula cell on this sheet is evaluated, since calling an empty
  // std::function throws std::bad_function_call.
  std::function<Variant(const std::string&)> evaluate;
  // Counts only CellChanged calls for the prValue group; other property groups leave it alone.
  int changes = 0;
  Variant EvaluateFormula(TZQCell&, const std::string& formula) override {
    return evaluate(formula);
  }
  // The group cell's extent of 17x17 in BooleanTextsKeysAndCheckBox comes from this height.
  int32_t RowDefHeight() const override { return 17; }
  void CellChanged(TZQCell&, TZQProp group, uint32_t) override {
    if (group == prValue) ++changes;
  }
};

class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so registration starts from nothing and the count check in
    // RegistersClassesAndFormatListsOnce sees exactly the registered classes.
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  // Reset again so registrations made here do not carry into other suites.
  void TearDown() override { ResetManagerForTesting(); }

  template <typename Cell>
  std::unique_ptr<Cell> Make(const std::string& format = "") {
    // The cell gets no owner but is bound to sheet_, so its value changes reach sheet_.changes and
    // its formulas reach sheet_.evaluate.
    auto cell = std::make_unique<Cell>(nullptr);
    cell->SetSheet(&sheet_);
    cell->SetFormat(format);
    return cell;
  }

  // Writes `from` as a record and reads it into a fresh cell of its class.
  template <typename Cell>
  std::unique_ptr<Cell> RoundTrip(Cell& from, std::string* bytes = nullptr) {
    MemoryStream stream;
    from.WriteRecord(stream);
    if (bytes != nullptr) *bytes = stream.Bytes();
    // Rewinds so the fresh cell reads the record from its first byte.
    stream.SetPosition(0);
    // The reading cell has no sheet, so anything it shows after reading comes from the record and
    // not from evaluation.
    auto to = std::make_unique<Cell>(nullptr);
    // EXPECT rather than ASSERT, so the cell is still returned and the caller's checks run.
    EXPECT_TRUE(to->ReadRecord(stream));
    // The reader must consume the whole written record, no more and no less.
    EXPECT_EQ(stream.Position(), stream.Size());
    return to;
  }

  FakeSheet sheet_;
};

TEST_F(ValuesTest, RegistersClassesAndFormatListsOnce) {
  TZQManager& m = GetManager();
  // Registering again must add no duplicates: the count below stays at the eleven listed names, in
  // this order.
  RegisterCellClasses(m);  // a second time changes nothing
  const std::vector<std::string> names = {
      "TZQCString",  "TZQCStrings", "TZQCInteger", "TZQCDouble", "TZQCCurrency", "TZQCDateTime",
      "TZQCBoolean", "TZQCPicture", "TZQCUrl",     "TZQCGroup",  "TZQCFormula"};
  ASSERT_EQ(m.CellClassCount(), static_cast<int>(names.size()));
  for (int i = 0; i < m.CellClassCount(); ++i) EXPECT_EQ(m.CellClass(i)->name, names[i]);
  // The double format list has 12 entries, and entry 8 is the percent format checked next.
  EXPECT_EQ(m.Formats(&TZQCDouble::StaticClass())->Count(), 12);
  EXPECT_EQ((*m.Formats(&TZQCDouble::StaticClass()))[8], "0.##%");
  EXPECT_EQ((*m.Formats(&TZQCCurrency::StaticClass()))[3], "$# ##0.00|s");
  EXPECT_EQ((*m.Formats(&TZQCDateTime::StaticClass()))[9], "DD/MM/YYYY h:nn");
  EXPECT_EQ((*m.Formats(&TZQCFormula::StaticClass()))[11], "0.00%|c");
  // The plain string class has a single format, and the strings and picture classes have none.
  EXPECT_EQ(m.Formats(&TZQCString::StaticClass())->Count(), 1);
  EXPECT_EQ(m.Formats(&TZQCStrings::StaticClass())->Count(), 0);
  EXPECT_EQ(m.Formats(&TZQCPicture::StaticClass())->Count(), 0);
  // Cells can be created by their stream name.
  std::unique_ptr<zqbase::Persistent> made(zqbase::FindClass("TZQCBoolean").create(nullptr));
  EXPECT_NE(dynamic_cast<TZQCBoolean*>(made.get()), nullptr);
}

TEST_F(ValuesTest, NumberDisplayTexts) {
  struct Case {
    std::string format;
    double value;
    std::string text;
  };
  // "0|s" shows no hint text and rounds 7.5 up to 8. An empty format prints 0.25 as it is. "0.0,0"
  // still groups thousands and keeps two decimals.
  const std::vector<Case> cases = {
      // clang-format off
      {"0.00%", 0.1234, "12.34%"},        {"0.##%", 0.5, "50%"}, {"0.00", 2.345, "2.35"},
      {"#,##0", 1234567.4, "1,234,567"},  {"0|s", 7.5, "8"},     {"", 0.25, "0.25"},
      {"#,##0.00", -1234.5, "-1,234.50"}, {"0.0,0", 1234.5, "1,234.50"},
      // clang-format on
  };
  for (const Case& c : cases) {
    auto cell = Make<TZQCDouble>(c.format);
    cell->SetAsFloat(c.value);
    EXPECT_EQ(cell->GetText(), c.text) << c.format;
  }
  auto money = Make<TZQCCurrency>("$# ##0.00");
  money->SetAsVariant(Variant(1234.5));
  // The currency holds four fixed decimals: 1234.5 * 10000 = 12345000.
  EXPECT_EQ(money->AsCurrency().scaled, 12345000);
  EXPECT_EQ(money->GetText(), zqbase::FormatFloat("$# ##0.00", 1234.5));
  auto integer = Make<TZQCInteger>("0");
  // Text holding a number converts on SetAsVariant, and AsFloat converts the integer back to 42.0.
  integer->SetAsVariant(Variant("42"));
  EXPECT_EQ(integer->AsInteger(), 42);
  EXPECT_EQ(integer->GetText(), "42");
  EXPECT_DOUBLE_EQ(integer->AsFloat(), 42.0);
}

TEST_F(ValuesTest, DateDisplayTextsAndParsing) {
  auto date = Make<TZQCDateTime>("DD/MM/YYYY|c");
  EXPECT_EQ(date->GetText(), "");  // the value 0 shows nothing
  date->SetAsDateTime(zqbase::EncodeDate(2024, 2, 29));
  EXPECT_EQ(date->GetText(), "29/02/2024");
  // With a second section after ";", a zero value shows that section's text "-" instead of a date.
  auto dash = Make<TZQCDateTime>("dd/mm/yyyy;-");
  EXPECT_EQ(dash->GetText(), "-");
  // "c" leaves out a time below one second.
  auto stamp = Make<TZQCDateTime>("c");
  // The fraction 0.00000578 of a day is about 0.5 seconds, so "c" prints only the date, while
  // 45000.5 (noon) adds the time.
  stamp->SetAsDateTime(45000.00000578);
  EXPECT_EQ(stamp->GetText(), "15/03/2023");
  stamp->SetAsDateTime(45000.5);
  EXPECT_EQ(stamp->GetText(), "15/03/2023 12:00:00");

  // The built-in formats, the editor hint after "|" left out.
  const double moment = zqbase::EncodeDate(2024, 2, 29) + zqbase::EncodeTime(13, 5, 9, 0);
  const std::vector<std::pair<std::string, std::string>> formats = {
      // clang-format off
      {"DD/MM/YY|c", "29/02/24"}, {"DD/MM|c", "29/02"},
      {"MM/YYYY|c", "02/2024"},   {"HH:MM:SS", "13:05:09"},
      {"h:nn am/pm", "1:05 pm"},  {"h:nn:ss am/pm", "1:05:09 pm"},
      {"h:nn", "13:05"},          {"DD/MM/YYYY h:nn", "29/02/2024 13:05"},
      // clang-format on
  };
  for (const auto& [format, text] : formats) {
    auto cell = Make<TZQCDateTime>(format);
    cell->SetAsDateTime(moment);
    EXPECT_EQ(cell->GetText(), text) << format;
  }

  // The date is read day first, so "03/04/2021" is 3 April.
  date->SetAsVariant(Variant("03/04/2021"));
  EXPECT_DOUBLE_EQ(date->AsDateTime(), zqbase::EncodeDate(2021, 4, 3));
  // A time alone gives a value with no date part.
  date->SetAsVariant(Variant("13:30"));
  EXPECT_DOUBLE_EQ(date->AsDateTime(), zqbase::EncodeTime(13, 30, 0, 0));
  // Text that is a plain number is taken as the date value itself.
  date->SetAsVariant(Variant("40000.5"));
  EXPECT_DOUBLE_EQ(date->AsDateTime(), 40000.5);
  // Text that is neither date, time nor number throws instead of storing.
  EXPECT_THROW(date->SetAsVariant(Variant("no date")), zqbase::EVariantTypeCastError);
}

TEST_F(ValuesTest, BooleanTextsKeysAndCheckBox) {
  // "Yes;No" gives the texts for true and false. A new cell is false, and a double click toggles
  // it.
  auto yes = Make<TZQCBoolean>("Yes;No");
  EXPECT_EQ(yes->GetText(), "No");
  yes->CellDblClick();
  EXPECT_EQ(yes->GetText(), "Yes");
  // Without a format the text is empty, and the value is drawn as a check box instead.
  auto box = Make<TZQCBoolean>();
  EXPECT_EQ(box->GetText(), "");
  char key = ' ';
  // Space toggles the value and sets the key to 0, so nothing else handles it.
  box->CellKeyPress(key);
  EXPECT_TRUE(box->AsBoolean());
  EXPECT_EQ(key, 0);  // swallowed

  RecordingCanvas canvas;
  // Scale 200 doubles the check box side used in the arithmetic below.
  CellDrawRequest request{&canvas, haCenter, vaCenter, 0, wmClip, 200};
  box->Draw(request, {0, 0, 100, 40});
  // Side 200 * 13 / 100 = 26, centred: (100 - 26) / 2 = 37, (40 - 26) / 2 = 7.
  ASSERT_EQ(canvas.Log().size(), 1u);
  EXPECT_EQ(canvas.Log()[0], "DrawCheckBox " + zqbase::ToString({37, 7, 63, 33}) + " checked");

  auto group = Make<TZQCGroup>();
  key = ' ';
  group->CellKeyPress(key);
  EXPECT_TRUE(group->AsBoolean());
  EXPECT_EQ(key, ' ');  // passed on
  EXPECT_EQ(group->GetExtent(canvas), (Size{17, 17}));
}

TEST_F(ValuesTest, SettersReportOnlyChangesUnlessWriteNotify) {
  auto cell = Make<TZQCString>();
  // The first write changes the value and reports once; writing the same text again reports
  // nothing.
  cell->SetAsString("abc");
  EXPECT_EQ(sheet_.changes, 1);
  cell->SetAsString("abc");
  EXPECT_EQ(sheet_.changes, 1);
  // With csWriteNotify every write reports, even one that leaves the value unchanged.
  cell->SetStyles(CellStyleBit(csWriteNotify));
  cell->SetAsString("abc");
  EXPECT_EQ(sheet_.changes, 2);
  // The getters of other types convert, and raise for text that is no number.
  EXPECT_THROW(cell->AsFloat(), zqbase::EVariantTypeCastError);
  cell->SetAsString("12.5");
  EXPECT_DOUBLE_EQ(cell->AsFloat(), 12.5);
}

TEST_F(ValuesTest, StringMaskAndStringsCell) {
  // The mask puts the dash between the digits: "5551234" shows as "555-1234".
  auto phone = Make<TZQCString>("000-0000;0");
  phone->SetAsString("5551234");
  EXPECT_EQ(phone->GetText(), "555-1234");

  auto lines = Make<TZQCStrings>();
  lines->SetAsString("a\nb");
  // Index 5 is past the two lines, so the shown text is empty. AsString ends each line, the last
  // included, with "\r\n".
  lines->SetAsInteger(5);
  EXPECT_EQ(lines->GetText(), "");
  EXPECT_EQ(lines->AsString(), "a\r\nb\r\n");
  lines->SetAsInteger(1);
  EXPECT_EQ(lines->GetText(), "b");

  auto copy = Make<TZQCStrings>();
  // Copies the prValue group from lines, which brings the whole line list across.
  copy->ApplyGroup(lines.get(), prValue, 0);
  EXPECT_EQ(copy->AsString(), "a\r\nb\r\n");

  // The line list and the item index 1 both survive the record.
  auto back = RoundTrip(*lines);
  EXPECT_EQ(back->AsString(), "a\r\nb\r\n");
  EXPECT_EQ(back->ItemIndex(), 1);
}

TEST_F(ValuesTest, FormulaTextsAndErrors) {
  // Maps formula text to what its evaluation gives; results.at throws std::out_of_range for any
  // formula not listed.
  std::map<std::string, std::function<Variant()>> results = {
      {"A1+1", [] { return Variant(3.0); }},
      {"1/0", []() -> Variant { return Variant(1) / Variant(0); }},
      {"1 div 0", []() -> Variant { return Variant::IntDiv(Variant(1), Variant(0)); }},
      {"F1", []() -> Variant { throw EZQUnknown("Unknown identifier!", 0); }},
      {"B1", []() -> Variant { throw EZQCircular("circular", 0); }},
      {"'x'", [] { return Variant("x"); }},
  };
  sheet_.evaluate = [&](const std::string& f) { return results.at(f)(); };

  auto cell = Make<TZQCFormula>();
  // Both leading "=" are dropped from the stored formula, and AsString puts a single "=" back in
  // front.
  cell->SetAsString("==A1+1");
  EXPECT_EQ(cell->Formula(), "A1+1");
  EXPECT_EQ(cell->AsString(), "=A1+1");
  EXPECT_DOUBLE_EQ(cell->AsFloat(), 3.0);
  EXPECT_EQ(cell->GetText(), "3");

  struct Case {
    std::string formula;
    std::string text;
  };
  // Each failure shows an error text: division by zero "#DIV/0!", integer division by zero
  // "#VALUE!", an unknown name "#NAME!", a cycle "#CIRCULAR!" and a text result "#VALUE!".
  for (const Case& c : std::vector<Case>{{"1/0", "#DIV/0!"},
                                         {"1 div 0", "#VALUE!"},
                                         {"F1", "#NAME!"},
                                         {"B1", "#CIRCULAR!"},
                                         {"'x'", "#VALUE!"}}) {
    // On this cell, text without a leading "=" is evaluated as a formula too, as the map keys
    // show.
    cell->SetAsString(c.formula);
    EXPECT_EQ(cell->GetText(), c.text) << c.formula;
    EXPECT_DOUBLE_EQ(cell->AsFloat(), 3.0) << "the previous number stays";
  }
  // The error clears even when the number comes out the same.
  cell->SetAsString("A1+1");
  EXPECT_EQ(cell->GetText(), "3");

  // Storing a plain number clears the formula.
  cell->SetAsVariant(Variant(5));
  EXPECT_EQ(cell->Formula(), "");
  EXPECT_EQ(cell->AsString(), "5");
  // The "=" a formula is started with reads back as such, not as the number
  // (an editor loads this text), until a number is stored again.
  cell->SetAsString("=");
  EXPECT_EQ(cell->Formula(), "");
  EXPECT_EQ(cell->AsString(), "=");
  EXPECT_EQ(cell->GetText(), "5");
  cell->SetAsFloat(6);
  EXPECT_EQ(cell->AsString(), "6");

  // A formula cell with no sheet cannot evaluate and shows "#VALUE!".
  auto lonely = std::make_unique<TZQCFormula>(nullptr);
  lonely->SetAsString("=1+1");
  EXPECT_EQ(lonely->GetText(), "#VALUE!");
}

TEST_F(ValuesTest, FormulaRecordLoadsWithoutCalculating) {
  int evaluations = 0;
  sheet_.evaluate = [&](const std::string&) {
    ++evaluations;
    return Variant(7.0);
  };
  auto cell = Make<TZQCFormula>("0.00");
  cell->SetAsString("A1*2");
  std::string bytes;
  auto back = RoundTrip(*cell, &bytes);
  // Still one evaluation, the one made by SetAsString: reading the record does not evaluate. The 7
  // and the "0.00" format shown as "7.00" both come from the record.
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(back->Formula(), "A1*2");
  EXPECT_DOUBLE_EQ(back->AsFloat(), 7.0);
  EXPECT_EQ(back->GetText(), "7.00");
}

TEST_F(ValuesTest, RecordTailsRoundTrip) {
  auto number = Make<TZQCInteger>();
  number->SetAsInteger(-9);
  EXPECT_EQ(RoundTrip(*number)->AsInteger(), -9);
  auto money = Make<TZQCCurrency>();
  // 123456789 scaled units, four decimals, that is 12345.6789.
  money->SetAsCurrency({123456789});
  EXPECT_EQ(RoundTrip(*money)->AsCurrency().scaled, 123456789);
  auto when = Make<TZQCDateTime>();
  when->SetAsDateTime(45000.25);
  EXPECT_DOUBLE_EQ(RoundTrip(*when)->AsDateTime(), 45000.25);
  auto flag = Make<TZQCBoolean>();
  flag->SetAsBoolean(true);
  std::string bytes;
  EXPECT_TRUE(RoundTrip(*flag, &bytes)->AsBoolean());
  // The Boolean is an int32 whose low byte is read.
  bytes.replace(bytes.size() - 4, 4, std::string("\x00\x01\x00\x00", 4));
  MemoryStream stream;
  stream.WriteBytes(bytes);
  stream.SetPosition(0);
  TZQCBoolean low(nullptr);
  // The result of ReadRecord is not checked here, only the Boolean it leaves.
  low.ReadRecord(stream);
  EXPECT_FALSE(low.AsBoolean());
}

TEST_F(ValuesTest, PictureBlockKeepsUnknownGraphicsWhole) {
  auto empty = Make<TZQCPicture>();
  MemoryStream stream;
  empty->WriteData(stream);
  MemoryStream base;
  // The base part alone, written by the plain cell, so an empty picture writes exactly that plus
  // one zero byte.
  TZQCell(nullptr).TZQPersistent::WriteData(base);
  EXPECT_EQ(stream.Bytes(), base.Bytes() + std::string(1, '\0'));

  auto cell = Make<TZQCPicture>();
  // The length 10 is passed so the embedded zero byte is kept in the string.
  const std::string payload("\x01\x02\x00\xFFopaque", 10);
  TZQPicture source;
  source.SetGraphic("TMetafile", payload);
  const int before = sheet_.changes;
  // Setting the picture reports one value change.
  cell->SetAsObject(&source);
  EXPECT_EQ(sheet_.changes, before + 1);
  auto back = RoundTrip(*cell);
  // The graphic class is unknown to the cell, yet its name and bytes come back unchanged.
  EXPECT_EQ(back->Picture().GraphicClass(), "TMetafile");
  EXPECT_EQ(back->Picture().Data(), payload);
  // An unknown graphic has no size: nothing is drawn and there is no extent.
  RecordingCanvas canvas;
  back->Draw({&canvas, haLeft, vaTop, 0, wmEllipsis, 100}, {0, 0, 50, 50});
  EXPECT_TRUE(canvas.Log().empty());
  EXPECT_EQ(back->GetExtent(canvas), (Size{0, 0}));
}

TEST_F(ValuesTest, CorruptPictureBlocksAreSkippedNotFatal) {
  MemoryStream cell_part;
  TZQCell(nullptr).TZQPersistent::WriteData(cell_part);
  // Block bodies after the cell part: a graphic without a class name, and a
  // class name longer than the record.
  for (const std::string& block : {std::string("\x01\x00", 2), std::string("\x01\x09TBi", 5)}) {
    MemoryStream stream;
    // The length prefix counts its own 4 bytes, the cell part and the block; "next record" lies
    // outside it.
    stream.WriteI32(static_cast<int32_t>(4 + cell_part.Bytes().size() + block.size()));
    stream.WriteBytes(cell_part.Bytes());
    stream.WriteBytes(block);
    stream.WriteBytes("next record");
    stream.SetPosition(0);
    TZQCPicture cell(nullptr);
    // A corrupt block makes ReadRecord fail and leaves the picture without a graphic.
    EXPECT_FALSE(cell.ReadRecord(stream));
    EXPECT_EQ(stream.ReadBytes(11), "next record");  // the reader stays framed
    EXPECT_FALSE(cell.Picture().HasGraphic());
  }
}

// Builds a minimal BMP: the 14-byte file header ("BM", file size 54, reserved, pixel offset 54),
// then a 40-byte info header with width and height and 28 zero bytes for the rest. It is wrapped
// in an int32 length prefix as graphic data.
std::string BitmapData(int32_t width, int32_t height) {
  MemoryStream bmp;
  bmp.WriteBytes("BM");
  bmp.WriteI32(54);
  bmp.WriteI32(0);
  bmp.WriteI32(54);
  bmp.WriteI32(40);
  bmp.WriteI32(width);
  bmp.WriteI32(height);
  bmp.WriteBytes(std::string(28, '\0'));
  MemoryStream data;
  data.WriteI32(static_cast<int32_t>(bmp.Bytes().size()));
  data.WriteBytes(bmp.Bytes());
  return data.Bytes();
}

TEST_F(ValuesTest, PictureDrawFitsStretchesAndPlaces) {
  auto cell = Make<TZQCPicture>();
  cell->Picture().SetGraphic("TBitmap", BitmapData(40, 20));
  // The extent is the header's width and height at no zoom.
  EXPECT_EQ(cell->GetExtent(*std::make_unique<RecordingCanvas>()), (Size{40, 20}));
  struct Case {
    TZQWrapMode mode;
    TZQHorzAlign horz;
    TZQVertAlign vert;
    int16_t scale;
    Rect box;
  };
  // Cell (10, 10, 110, 90): fit 40x20 into 100x80 gives 100x50.
  const std::vector<Case> cases = {
      {wmClip, haLeft, vaTop, 100, {10, 10, 50, 30}},
      {wmClip, haRight, vaBottom, 50, {90, 80, 110, 90}},
      {wmEllipsis, haCenter, vaCenter, 100, {10, 25, 110, 75}},
      {wmWrapWords, haRight, vaBottom, 100, {10, 10, 110, 90}},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas;
    cell->Draw({&canvas, c.horz, c.vert, 0, c.mode, c.scale}, {10, 10, 110, 90});
    ASSERT_EQ(canvas.Log().size(), 1u);
    EXPECT_EQ(canvas.Log()[0].rfind("StretchDraw " + zqbase::ToString(c.box) + " TBitmap", 0), 0u)
        << canvas.Log()[0];
  }
  // A picture that scales to nothing draws nothing.
  RecordingCanvas canvas;
  // At 25 % the width 1 comes out 0, so no stretch is drawn.
  cell->Picture().SetGraphic("TBitmap", BitmapData(1, 3));
  cell->Draw({&canvas, haLeft, vaTop, 0, wmEllipsis, 25}, {0, 0, 50, 50});
  EXPECT_TRUE(canvas.Log().empty());
}

TEST_F(ValuesTest, HugePicturesAndBoxesDoNotOverflow) {
  // A bitmap header can claim any size: scaled by 500 % it would not fit 32
  // bits. Placed at the left it cannot be drawn; at the right it starts far
  // to the left, exactly.
  auto cell = Make<TZQCPicture>();
  cell->Picture().SetGraphic("TBitmap", BitmapData(0x7FFFFFF0, 20));
  RecordingCanvas left;
  cell->Draw({&left, haLeft, vaTop, 0, wmClip, 500}, {100, 0, 200, 50});
  EXPECT_TRUE(left.Log().empty());
  RecordingCanvas right;
  // At 100 % right alignment puts the left edge at 200 - width, far below zero, and that value is
  // kept exactly.
  cell->Draw({&right, haRight, vaTop, 0, wmClip, 100}, {100, 0, 200, 50});
  ASSERT_EQ(right.Log().size(), 1u);
  EXPECT_EQ(right.Log()[0].rfind(
                "StretchDraw " + zqbase::ToString(Rect{200 - 0x7FFFFFF0, 0, 200, 20}), 0),
            0u)
      << right.Log()[0];
  // A box at INT32_MAX - 5 that is INT32_MAX wide would end past INT32_MAX, so no box is returned.
  EXPECT_FALSE(PlaceBox({INT32_MAX - 5, 0, INT32_MAX, 5}, {INT32_MAX, 3}, haLeft, vaTop, 0));
  // Fitting into the widest rectangle there is: computed without wrapping.
  const auto wide = PlaceBox({INT32_MIN, 0, INT32_MAX, 5}, {INT32_MAX, 3}, haCenter, vaBottom, 1);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->top, 0);
  EXPECT_EQ(wide->bottom, 5);
  EXPECT_LT(wide->left, -1'000'000'000);
  EXPECT_GT(wide->right, 1'000'000'000);
}

TEST_F(ValuesTest, PlaceBoxRoundsTiesToEven) {
  // Fitting keeps the proportions; a product of .5 rounds to the even
  // neighbour: 1.25 * 2 = 2.5 -> 2, 1.25 * 6 = 7.5 -> 8.
  EXPECT_EQ(*PlaceBox({0, 0, 5, 5}, {3, 2}, haLeft, vaTop, 1), (Rect{0, 0, 5, 3}));
  EXPECT_EQ(*PlaceBox({0, 0, 5, 20}, {2, 8}, haLeft, vaTop, 1), (Rect{0, 0, 5, 20}));
  EXPECT_EQ(*PlaceBox({0, 0, 50, 5}, {2, 4}, haLeft, vaTop, 1), (Rect{0, 0, 2, 5}));
  EXPECT_EQ(*PlaceBox({0, 0, 50, 5}, {6, 4}, haLeft, vaTop, 1), (Rect{0, 0, 8, 5}));
  EXPECT_EQ(*PlaceBox({0, 0, 50, 10}, {4, 8}, haLeft, vaTop, 1), (Rect{0, 0, 5, 10}));
  EXPECT_EQ(*PlaceBox({0, 0, 50, 14}, {4, 8}, haLeft, vaTop, 1), (Rect{0, 0, 7, 14}));
  // The last argument 0 keeps the natural size: 3x3 is centred in 10x10.
  EXPECT_EQ(*PlaceBox({0, 0, 10, 10}, {3, 3}, haCenter, vaCenter, 0), (Rect{3, 3, 6, 6}));
  // A zero width or height gives no box, whether fitting or not.
  EXPECT_FALSE(PlaceBox({0, 0, 10, 10}, {0, 3}, haLeft, vaTop, 1).has_value());
  EXPECT_FALSE(PlaceBox({0, 0, 10, 10}, {3, 0}, haLeft, vaTop, 0).has_value());
}

TEST_F(ValuesTest, TextDrawingAlignsByMeasuring) {
  auto cell = Make<TZQCString>();
  cell->SetAsString("ab");
  struct Case {
    TZQHorzAlign horz;
    TZQVertAlign vert;
    TZQWrapMode wrap;
    int32_t top;
    uint32_t extra;
  };
  // These flags are always set; alignment and wrapping only add to them.
  const uint32_t base = zqbase::kTextNoPrefix | zqbase::kTextNoClip | zqbase::kTextExpandTabs;
  // Only vertical alignment moves the rectangle: 13 is the measured text height, giving top 50 -
  // 13 = 37 at the bottom and (10 + 37) / 2 = 23 in the middle. Horizontal alignment becomes a
  // flag on the full width.
  for (const Case& c : std::vector<Case>{
           {haLeft, vaTop, wmClip, 10, 0},
           {haRight, vaBottom, wmEllipsis, 50 - 13, zqbase::kTextRight | zqbase::kTextEndEllipsis},
           {haCenter, vaCenter, wmWrapWords, (10 + 50 - 13) / 2,
            zqbase::kTextCenter | zqbase::kTextWordBreak}}) {
    RecordingCanvas canvas;
    cell->Draw({&canvas, c.horz, c.vert, 0, c.wrap, 100}, {0, 10, 80, 50});
    const std::string& last = canvas.Log().back();
    EXPECT_NE(last.find(zqbase::ToString({0, c.top, 80, 50})), std::string::npos) << last;
    EXPECT_NE(last.find(zqbase::Format("flags=%x", {int64_t{base | c.extra}})), std::string::npos)
        << last;
  }
  RecordingCanvas canvas;
  // Two characters of width 7 and a height of 13, each with 2 pixels added.
  EXPECT_EQ(cell->GetExtent(canvas), (Size{2 * 7 + 2, 13 + 2}));
  auto blank = Make<TZQCString>();
  // Empty text draws and measures nothing.
  blank->Draw({&canvas, haLeft, vaTop, 0, wmClip, 100}, {0, 0, 10, 10});
  EXPECT_EQ(blank->GetExtent(canvas), (Size{0, 0}));
}

TEST_F(ValuesTest, GroupDrawsBracketAndButton) {
  auto group = Make<TZQCGroup>();
  RecordingCanvas single;
  group->Draw({&single, haLeft, vaTop, 0, wmClip, 100}, {0, 0, 100, 20});
  EXPECT_TRUE(single.Log().empty());  // one cell: nothing

  // The group spans four columns; a one-cell group draws nothing.
  group->SetRect({0, 0, 4, 1});
  RecordingCanvas canvas;
  group->Draw({&canvas, haLeft, vaTop, 0, wmClip, 100}, {0, 0, 100, 20});
  const auto& log = canvas.Log();
  ASSERT_GE(log.size(), 5u);
  // In the 20-pixel row a bar two pixels thick runs at 9..11 across, then an end piece runs down
  // from 95..97 and the button edge is the 18-pixel square inset by 1.
  EXPECT_EQ(log[0].rfind("FillRect " + zqbase::ToString({3, 9, 97, 11}), 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("FillRect " + zqbase::ToString({95, 9, 97, 17}), 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("DrawEdge " + zqbase::ToString({1, 1, 19, 19}), 0), 0u) << log[2];
  EXPECT_NE(log.back().find("-"), std::string::npos);
  EXPECT_NE(log.back().find(zqbase::ToString({3, 1, 19, 17})), std::string::npos) << log.back();
}

class UrlTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    // Only the shell slot is set. SetPorts returns the ports it replaces, kept so TearDown can
    // restore them.
    previous_ = zqbase::SetPorts({nullptr, nullptr, &shell_, nullptr});
  }
  void TearDown() override {
    // Ports are restored before the base teardown clears the manager.
    zqbase::SetPorts(previous_);
    ValuesTest::TearDown();
  }
  zqbase::RecordingShell shell_;
  zqbase::Ports previous_;
};

TEST_F(UrlTest, OpensWebAndMailLinksAsWritten) {
  auto link = Make<TZQCUrl>();
  // The link opens with its case as written.
  link->SetAsString("https://Example.org/A");
  link->CellDblClick();
  // Text after "|" in the format is the target and wins over the cell's text.
  link->SetFormat("|mailto:Someone@example.org");
  link->CellDblClick();
  EXPECT_EQ(shell_.Opened(),
            (std::vector<std::string>{"https://Example.org/A", "mailto:Someone@example.org"}));
}

TEST_F(UrlTest, OpensOnlyExistingFilesThatAreNoPrograms) {
  testing_support::TempDir dir;
  const std::string doc = dir.path().string() + "/Target.TXT";
  std::ofstream(doc) << "x";
  const std::string tool = dir.path().string() + "/tool.sh";
  std::ofstream(tool) << "#!/bin/sh\n";
  // An executable script, which must not be opened although it exists.
  chmod(tool.c_str(), 0755);

  auto link = Make<TZQCUrl>("|" + doc);
  link->CellDblClick();
  ASSERT_EQ(shell_.Opened().size(), 1u);
  EXPECT_EQ(shell_.Opened()[0].substr(0, 7), "file://");
  EXPECT_NE(shell_.Opened()[0].find("/Target.TXT"), std::string::npos);

  // Each target is refused: a program, a missing file, a script scheme, a file URL to a program,
  // an unsupported scheme and an empty string.
  for (const std::string& target :
       {tool, dir.path().string() + "/missing.txt", std::string("javascript:alert(1)"),
        std::string("file:///bin/sh"), std::string("ftp://host/x"), std::string("")}) {
    auto refused = Make<TZQCUrl>();
    refused->SetAsString(target);
    EXPECT_FALSE(refused->LinkTarget().has_value()) << target;
    refused->CellDblClick();
  }
  // None of the refused double clicks opened anything.
  EXPECT_EQ(shell_.Opened().size(), 1u);
}

}  // namespace
}  // namespace zqengine
