/*
 * Tests how formatting objects store, inherit, copy and serialize their property groups. Covered
 * are the binary record with its length prefix (write, read, skip, reject), fonts inherited
 * through the based-on link until changed, side lines, the layout word and change reports, editor
 * and format checks, ApplyGroup masks per group, Assign, Inherit and OwnerOf. SetUp registers two
 * editors and four listed formats for kCDouble, so the editor and format indexes expected in
 * records depend on that order. WordObject keeps the property words in an array and logs each
 * Changed call; StyleObject differs only in its class name and group state.
 */
#include "zqengine/props.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/gbk.h"
#include "zqbase/exceptions.h"
#include "zqbase/stream.h"
#include "zqengine/errors.h"
#include "zqengine/manager.h"

namespace zqengine {
namespace {

using testing_support::FromHex;
using testing_support::Hex;
using zqbase::ClassInfo;
using zqbase::MemoryStream;

// Only the names of these class infos matter; SetUp registers them with the manager, and the
// record tests look up kCDouble's class id from it.
const ClassInfo kCDouble{"TZQCDouble"};
const ClassInfo kCString{"TZQCString"};
const ClassInfo kEditA{"TZQEditA"};
const ClassInfo kEditB{"TZQEditB"};

// A formatting object that keeps its twelve property words in an array, as
// a style does, and records what it reports.
class WordObject : public TZQPersistent {
  ZQ_CLASS(WordObject, TZQPersistent)

 public:
  explicit WordObject(zqbase::Persistent* owner = nullptr) : TZQPersistent(owner) {}

  // ReadProp and WriteProp index this through at(), so an index at or past kWordCount throws
  // std::out_of_range instead of writing past the array.
  std::array<int32_t, kWordCount> words{};
  TZQPersistent* based_on = nullptr;
  TZQClass cell_class = &kCDouble;
  bool class_locked = false;   // refuses every other cell class
  bool fail_based_on = false;  // SetBasedOn raises
  // Each report is kept in order as (group, detail) so tests can compare the exact sequence of
  // change reports.
  std::vector<std::pair<int, uint32_t>> changes;

  TZQPersistent* GetBasedOn() const override { return based_on; }
  void SetBasedOn(TZQPersistent* value) override {
    if (fail_based_on) throw EZQGridError("refused");
    based_on = value;
  }
  TZQClass GetCellClass() const override { return cell_class; }
  void SetCellClass(TZQClass value) override {
    if (!class_locked) cell_class = value;
  }
  // A single object never holds differing values, so uniform is always set true.
  int32_t ReadProp(int index, bool& uniform) const override {
    uniform = true;
    return words.at(index);
  }
  void WriteProp(int index, int32_t word) override { words.at(index) = word; }
  // Logs the report before passing it to the base class; the Props checks in the tests depend on
  // what the base class does with it.
  void Changed(TZQProp group, uint32_t detail) override {
    changes.emplace_back(group, detail);
    TZQPersistent::Changed(group, detail);
  }
};

// The same under the style class's name: the only source a border comes from.
class StyleObject : public WordObject {
 public:
  // The function-local static is built once, with WordObject's info as parent, and ClassType
  // returns it, so class checks on this object see the style class name.
  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"TZQProStyle", &WordObject::StaticClass()};
    return info;
  }
  const ClassInfo& ClassType() const override { return StaticClass(); }
  // Marks the object as standing for a group of cells; LayoutSettersReportTheirPartOnlyOnChange
  // shows that such an object reports every setter, even one that changes nothing.
  StyleObject() { SetState(kGroup, true); }
};

// Hex bytes written in groups for reading: "12000000 0200" is "120000000200".
std::string Spaced(std::string_view groups) {
  // Only spaces are dropped; other characters go through unchecked.
  std::string hex;
  for (char ch : groups) {
    if (ch != ' ') hex += ch;
  }
  return hex;
}

// Hexes whatever WriteI32 emits, so expected records use the stream's own integer encoding rather
// than a hand-written one.
std::string Le32(int32_t v) {
  MemoryStream s;
  s.WriteI32(v);
  return Hex(s.Bytes());
}

class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    TZQManager& m = GetManager();
    // Format indexes follow the order of Add: "0" is 0, "0.00" is 1, "#,##0.00" is 2 and "h:nn
    // am/pm" is 3. The records below write these indexes.
    m.RegisterEditors({&kCDouble}, {&kEditA, &kEditB});
    m.RegisterCellClass(&kCString);
    for (const char* f : {"0", "0.00", "#,##0.00", "h:nn am/pm"}) m.Formats(&kCDouble)->Add(f);
  }
  void TearDown() override { ResetManagerForTesting(); }
};

// 18 bytes, with the length counting itself: 4 for the length, 2 for Props, 4 for the class id, 4
// for editor 1 and 4 for format index 2 ("#,##0.00").
TEST_F(PropsTest, RecordOfAStyleWithAListedFormatIs18Bytes) {
  StyleObject style;
  style.SetEditor(1);
  style.SetFormat("#,##0.00");
  ASSERT_EQ(style.Props(), PropBit(prControl));
  MemoryStream out;
  style.WriteRecord(out);
  // Length, Props, class id, editor, format index.
  EXPECT_EQ(Hex(out.Bytes()),
            Spaced("12000000 0200" + Le32(TZQManager::ClassId(&kCDouble)) + "01000000 02000000"));
  EXPECT_EQ(out.Position(), 18);
}

// A plain cell's record has no class id, so after Props come the editor and the format. An
// unlisted format is written as index ffffffff, a length and its bytes. For "0.0": 4+2+4+4+4+3 =
// 21 = 0x15. For the ten-byte "H:NN AM/PM" the total is 28 = 0x1c, because the listed-format
// lookup is case-sensitive.
TEST_F(PropsTest, RecordSizesByContents) {
  struct Case {
    const char* what;
    std::string format;
    std::string expected_hex;
  };
  const std::vector<Case> cases = {
      // Empty Props: the length and two zero bytes.
      {"empty", "", "06000000 0000"},
      // A cell carries no class id; an unlisted format follows as a string.
      {"unlisted", "0.0", "15000000 0200 00000000 ffffffff 03000000 302e30"},
      // The user's "H:NN AM/PM" is not the built-in "h:nn am/pm".
      {"case", "H:NN AM/PM", "1c000000 0200 00000000 ffffffff 0a000000" + Hex("H:NN AM/PM")},
      {"listed", "0.00", "0e000000 0200 00000000 01000000"},
  };
  for (const Case& c : cases) {
    WordObject cell;
    if (!c.format.empty()) cell.SetFormat(c.format);
    MemoryStream out;
    cell.WriteRecord(out);
    EXPECT_EQ(Hex(out.Bytes()), Spaced(c.expected_hex)) << c.what;
  }
}

// Two identical records are written back to back. Each ReadRecord must consume exactly one, which
// the final position equal to the size confirms. The hint "c" is the lowercased part after '|'.
TEST_F(PropsTest, RecordRoundTripKeepsFontClassEditorAndFormat) {
  StyleObject source;
  source.Font().SetName("宋体");
  source.Font().SetStyle(zqbase::fsBold | zqbase::fsUnderline);
  source.Font().SetHeight(-16);
  source.Font().SetColor(zqbase::clRed);
  source.Font().SetCharset(134);
  source.cell_class = &kCString;
  source.SetFormat("@@@|C");
  source.SetEditor(0);
  ASSERT_EQ(source.Props(), PropBit(prFont) | PropBit(prControl));
  MemoryStream stream;
  source.WriteRecord(stream);
  source.WriteRecord(stream);  // records follow one another

  stream.SetPosition(0);
  for (int i = 0; i < 2; ++i) {
    StyleObject copy;
    ASSERT_TRUE(copy.ReadRecord(stream));
    EXPECT_EQ(copy.Props(), source.Props());
    EXPECT_EQ(copy.Font().Desc(), source.Font().Desc());
    EXPECT_EQ(copy.GetCellClass(), &kCString);
    EXPECT_EQ(copy.Format(), "@@@|C");
    EXPECT_EQ(copy.EditorHint(), "c");
  }
  EXPECT_EQ(stream.Position(), stream.Size());
}

// The first record has a valid class but format index 9, beyond the four listed. The second has a
// class id no one registered. Each failed read still ends at its declared length, 18 and then 36,
// so the third record reads cleanly.
TEST_F(PropsTest, UnreadableBodySkipsToTheNextRecord) {
  // A format index beyond the list, then an unknown class id, then a good one.
  StyleObject good;
  good.SetFormat("0.00");
  MemoryStream stream;
  const std::string id = Le32(TZQManager::ClassId(&kCDouble));
  stream.WriteBytes(FromHex(Spaced("12000000 0200" + id + "00000000 09000000")));
  stream.WriteBytes(FromHex(Spaced("12000000 0200 39050000 00000000 00000000")));
  good.WriteRecord(stream);
  stream.SetPosition(0);

  StyleObject bad_index;
  EXPECT_FALSE(bad_index.ReadRecord(stream));
  // Reading stops on the bad index, yet the Props already read stay on the object.
  EXPECT_EQ(stream.Position(), 18);
  EXPECT_EQ(bad_index.Props(), PropBit(prControl));  // what was read is kept
  StyleObject bad_class;
  EXPECT_FALSE(bad_class.ReadRecord(stream));
  EXPECT_EQ(stream.Position(), 36);
  StyleObject next;
  EXPECT_TRUE(next.ReadRecord(stream));
  EXPECT_EQ(next.Format(), "0.00");
}

// None of these lengths can be a whole record in the bytes given: either it is below the six bytes
// of length and Props, or it is more than the stream holds. Each must raise the unknown-format
// error rather than return false.
TEST_F(PropsTest, ImpossibleRecordLengthRaises) {
  for (const char* hex : {"03000000 0000", "00000000", "ffffffff 0000", "07000000 0000"}) {
    MemoryStream stream(FromHex(Spaced(hex)));
    WordObject cell;
    try {
      cell.ReadRecord(stream);
      ADD_FAILURE() << hex;
    } catch (const EZQGridError& e) {
      EXPECT_EQ(e.Message(), messages::kUnknownStreamFormat);
    }
  }
}

// Dropping the font bit discards the cell's own font, so reads fall through to the style: bold
// from it and its default name "Arial". Ownership stays cleared, and kInheriting is off again
// afterwards.
TEST_F(PropsTest, RemovingTheFontGroupBringsTheStyleFontBack) {
  WordObject style;
  style.Font().SetStyle(zqbase::fsBold);
  style.SetProps(PropBit(prFont));
  WordObject cell;
  cell.based_on = &style;
  cell.Font().SetStyle(0);
  cell.Font().SetName("Courier");
  ASSERT_TRUE(cell.Owns(prFont));
  ASSERT_EQ(cell.Font().Style(), 0);

  cell.SetProps(0);
  EXPECT_EQ(cell.Font().Style(), zqbase::fsBold);
  EXPECT_EQ(cell.Font().Name(), "Arial");
  EXPECT_EQ(cell.Props(), 0);  // inherited values are not owned
  EXPECT_FALSE(cell.HasState(TZQPersistent::kInheriting));
}

// Reading Font() on an object without its own font makes one from the based-on object without
// owning it. The first change made through that font makes the object own prFont.
TEST_F(PropsTest, FontCreatedByReadingInheritsThenReportsChanges) {
  WordObject style;
  style.Font().SetName("Tahoma");
  WordObject cell;
  cell.based_on = &style;
  EXPECT_EQ(cell.Font().Name(), "Tahoma");
  EXPECT_FALSE(cell.Owns(prFont));
  cell.Font().SetSize(12);
  EXPECT_TRUE(cell.Owns(prFont));

  // Assigned fonts do not inherit; a null font acts like reading.
  WordObject assigned;
  assigned.based_on = &style;
  TZQFont italic;
  italic.SetStyle(zqbase::fsItalic);
  // SetFont copies the given font as owned and ignores the base, so the name is the default
  // "Arial", not "Tahoma".
  assigned.SetFont(&italic);
  EXPECT_EQ(assigned.Font().Name(), "Arial");
  EXPECT_TRUE(assigned.Owns(prFont));
  WordObject by_null;
  by_null.based_on = &style;
  by_null.SetFont(nullptr);
  ASSERT_TRUE(by_null.HasFont());
  EXPECT_EQ(by_null.Font().Name(), "Tahoma");
  EXPECT_FALSE(by_null.Owns(prFont));

  // A copy of an object's font does not report to the object.
  TZQFont copy = cell.Font();
  TZQFont other = by_null.Font();
  other.SetName("Courier");
  EXPECT_FALSE(by_null.Owns(prFont));
  EXPECT_EQ(copy.Size(), 12);
}

// SetSides keeps the lines on sides that remain (left, top) and clears those dropped: right reads
// back as {0, clNone} and bottom's word is 0. A newly added side (sBias1) gets {1, clBlack}.
TEST_F(PropsTest, SettingSidesKeepsLinesOnSidesThatStay) {
  WordObject cell;
  const TZQLine thick{3, zqbase::clRed};
  cell.SetLines(SideBit(sLeft) | SideBit(sTop) | SideBit(sRight) | SideBit(sBottom), thick);
  cell.SetSides(SideBit(sLeft) | SideBit(sTop) | SideBit(sBias1));
  EXPECT_EQ(cell.GetLine(sLeft), thick);
  EXPECT_EQ(cell.GetLine(sTop), thick);
  EXPECT_EQ(cell.GetLine(sRight), (TZQLine{0, zqbase::clNone}));
  EXPECT_EQ(cell.words[sBottom], 0);
  EXPECT_EQ(cell.GetLine(sBias1), (TZQLine{1, zqbase::clBlack}));
  EXPECT_EQ(cell.Sides(), SideBit(sLeft) | SideBit(sTop) | SideBit(sBias1));
}

TEST_F(PropsTest, LayoutSettersReportTheirPartOnlyOnChange) {
  WordObject cell;
  // The indent is clamped: 70000 is stored as 4464, the value that fills the low bits of the
  // layout word checked below.
  cell.SetIndent(70000);
  EXPECT_EQ(cell.Indent(), 4464);
  cell.SetHorzAlign(haCenter);
  cell.SetVertAlign(vaBottom);
  cell.SetWrapMode(wmEllipsis);
  cell.SetHorzAlign(haCenter);  // unchanged: nothing
  EXPECT_EQ(cell.words[kWordLayout], 0x01120000 | 4464);
  using Change = std::pair<int, uint32_t>;
  // Details per part: indent 4, horizontal 1, vertical 2, wrap 8. The repeated haCenter adds
  // nothing because the value did not change.
  EXPECT_EQ(cell.changes,
            (std::vector<Change>{{prLayout, 4}, {prLayout, 1}, {prLayout, 2}, {prLayout, 8}}));
  // An object standing for a group of cells applies every setter.
  cell.changes.clear();
  cell.SetState(TZQPersistent::kGroup, true);
  cell.SetHorzAlign(haCenter);
  cell.SetFormat("");
  cell.SetEditor(0);
  EXPECT_EQ(cell.changes, (std::vector<Change>{{prLayout, 1}, {prControl, 4}, {prControl, 2}}));
}

// With two editors registered for kCDouble, only 0 and 1 are kept; 5, 2 and -1 all fall back to 0.
TEST_F(PropsTest, EditorOutsideTheRegisteredOnesBecomesZero) {
  WordObject cell;
  cell.SetEditor(1);
  EXPECT_EQ(cell.Editor(), 1);
  for (int32_t editor : {5, 2, -1}) {
    cell.SetEditor(editor);
    EXPECT_EQ(cell.Editor(), 0) << editor;
  }
}

// The display format is the text before the first '|'; the rest, lowercased, is the hint, so
// "a|B|c" gives "a" and "b|c". kTextStale is cleared before each case to prove that every
// SetFormat sets it.
TEST_F(PropsTest, FormatSplitsIntoDisplayFormatAndLowerCaseHint) {
  WordObject cell;
  struct Case {
    const char* format;
    const char* display;
    const char* hint;
  };
  for (const Case& c : std::vector<Case>{
           {"0.00|S", "0.00", "s"}, {"0.00", "0.00", ""}, {"a|B|c", "a", "b|c"}, {"|", "", ""}}) {
    cell.SetState(TZQPersistent::kTextStale, false);
    cell.SetFormat(c.format);
    EXPECT_EQ(cell.DisplayFormat(), c.display) << c.format;
    EXPECT_EQ(cell.EditorHint(), c.hint) << c.format;
    EXPECT_TRUE(cell.HasState(TZQPersistent::kTextStale));
  }
}

TEST_F(PropsTest, ApplyFontWithMaskCopiesOnlyTheNamedParts) {
  WordObject source;
  source.Font().SetName("Tahoma");
  source.Font().SetColor(zqbase::clBlue);
  source.Font().SetCharset(134);
  source.Font().SetSize(14);
  source.Font().SetStyle(zqbase::fsBold | zqbase::fsStrikeOut);
  WordObject target;
  target.Font().SetStyle(zqbase::fsItalic | zqbase::fsStrikeOut | zqbase::fsUnderline);

  // Name, bold on and underline off; italic and strike-out untouched.
  target.ApplyGroup(&source, prFont, 0x10 | 0x01 | 0x04);
  EXPECT_EQ(target.Font().Name(), "Tahoma");
  EXPECT_EQ(target.Font().Color(), zqbase::FontDesc::kDefaultColor);
  EXPECT_EQ(target.Font().Charset(), zqbase::FontDesc::kDefaultCharset);
  EXPECT_EQ(target.Font().Style(), zqbase::fsBold | zqbase::fsItalic | zqbase::fsStrikeOut);
  target.ApplyGroup(&source, prFont, 0x20 | 0x40 | 0x80);
  EXPECT_EQ(target.Font().Size(), 14);
  EXPECT_EQ(target.Font().Color(), zqbase::clBlue);
  EXPECT_EQ(target.Font().Charset(), 134);
}

// prBorder is applied only when the source's class is the style class, so other_cell changes
// nothing. Sides the style does not set, such as left, keep the cell's own line.
TEST_F(PropsTest, BorderComesOnlyFromAStyle) {
  StyleObject style;
  style.SetLine(sTop, {2, zqbase::clRed});
  WordObject cell;
  cell.SetLine(sTop, {1, zqbase::clBlue});
  cell.SetLine(sLeft, {3, zqbase::clGreen});

  WordObject other_cell;
  other_cell.SetLine(sTop, {3, zqbase::clLime});
  cell.ApplyGroup(&other_cell, prBorder, 0);
  EXPECT_EQ(cell.GetLine(sTop), (TZQLine{1, zqbase::clBlue}));

  cell.ApplyGroup(&style, prBorder, 0);
  EXPECT_EQ(cell.GetLine(sTop), (TZQLine{2, zqbase::clRed}));
  EXPECT_EQ(cell.GetLine(sLeft), (TZQLine{3, zqbase::clGreen}));  // not a side of the style
}

// A class-locked target refuses the source's class, so nothing in the control group is copied,
// whatever the mask. For free_cell, bit 1 brings the class and then bit 4 the format; editor bit 2
// is off, so the editor stays 0.
TEST_F(PropsTest, ControlGroupTakesEditorAndFormatOnlyWithTheSameClass) {
  WordObject source;
  source.cell_class = &kCDouble;
  source.SetEditor(1);
  source.SetFormat("0.00");

  WordObject locked;
  locked.cell_class = &kCString;
  locked.class_locked = true;
  locked.ApplyGroup(&source, prControl, 0);
  locked.ApplyGroup(&source, prControl, 1 | 2 | 4);
  EXPECT_EQ(locked.Editor(), 0);
  EXPECT_EQ(locked.Format(), "");

  WordObject free_cell;
  free_cell.cell_class = &kCString;
  free_cell.ApplyGroup(&source, prControl, 4);  // classes differ and bit 0 is off
  EXPECT_EQ(free_cell.Format(), "");
  free_cell.ApplyGroup(&source, prControl, 1 | 4);
  EXPECT_EQ(free_cell.GetCellClass(), &kCDouble);
  EXPECT_EQ(free_cell.Format(), "0.00");
  EXPECT_EQ(free_cell.Editor(), 0);
}

// Assign copies based_on and every group's values. Props are rebuilt from the setters that report
// a change, so the earlier prHint bit disappears and the defaulted groups are not owned.
TEST_F(PropsTest, AssignCopiesEveryGroupAndRefusesOtherClasses) {
  WordObject parent;
  StyleObject source;
  source.based_on = &parent;
  source.SetColor(zqbase::clYellow);
  source.SetFrame(frBevelDown);
  source.SetStyles(CellStyleBit(csReadOnly) | CellStyleBit(csExtHint));
  source.SetLayout({7, haRight, vaCenter, wmWrapWords});
  source.SetLine(sBottom, {2, zqbase::clRed});
  source.SetFormat("0");
  WordObject target;
  target.SetProps(PropBit(prHint));
  target.Assign(&source);
  EXPECT_EQ(target.based_on, &parent);
  EXPECT_EQ(target.Color(), zqbase::clYellow);
  EXPECT_EQ(target.Frame(), frBevelDown);
  EXPECT_EQ(target.Styles(), CellStyleBit(csReadOnly) | CellStyleBit(csExtHint));
  EXPECT_EQ(target.Layout(), (TZQLayout{7, haRight, vaCenter, wmWrapWords}));
  EXPECT_EQ(target.GetLine(sBottom), (TZQLine{2, zqbase::clRed}));
  EXPECT_EQ(target.Format(), "0");
  // Props restarts empty; the setters that report a change own their group.
  EXPECT_EQ(target.Props(), PropBit(prControl) | PropBit(prLayout) | PropBit(prFont));

  target.Assign(&target);  // keeps what it owns
  EXPECT_EQ(target.Props(), PropBit(prControl) | PropBit(prLayout) | PropBit(prFont));

  // A plain Persistent is not a formatting object, so Assign raises EConvertError with both class
  // names.
  zqbase::Persistent unrelated;
  try {
    target.Assign(&unrelated);
    ADD_FAILURE();
  } catch (const zqbase::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a WordObject");
  }
}

// Inherit saves kInheriting and puts it back even when SetBasedOn throws midway; both starting
// values are checked.
TEST_F(PropsTest, InheritRestoresTheInheritingFlagWhenTheCopyFails) {
  WordObject parent;
  parent.SetProps(PropBit(prBasedOn));
  for (bool before : {false, true}) {
    WordObject cell;
    cell.based_on = &parent;
    cell.fail_based_on = true;
    cell.SetState(TZQPersistent::kInheriting, before);
    EXPECT_THROW(cell.Inherit(prBasedOn, 0), EZQGridError);
    EXPECT_EQ(cell.HasState(TZQPersistent::kInheriting), before);
  }
}

// OwnerOf returns the first object along the based-on chain whose Props hold the group, or null.
// The loop through a stops instead of hanging.
TEST_F(PropsTest, OwnerOfWalksTheBasedOnChain) {
  WordObject a, b, c;
  c.based_on = &b;
  b.based_on = &a;
  a.SetProps(PropBit(prColor) | PropBit(prFrame));
  b.SetProps(PropBit(prFrame));
  EXPECT_EQ(c.OwnerOf(prColor), &a);
  EXPECT_EQ(c.OwnerOf(prFrame), &b);
  EXPECT_EQ(c.OwnerOf(prStyles), nullptr);
  a.based_on = &c;  // a loop finds no owner instead of hanging
  EXPECT_EQ(c.OwnerOf(prStyles), nullptr);
  // Changed ignores groups beyond the 16-bit set.
  c.Changed(static_cast<TZQProp>(16), 0);
  EXPECT_EQ(c.Props(), 0);
}

}  // namespace
}  // namespace zqengine
