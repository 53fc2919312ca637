// Styles: the base styles' first values and the defaults they push into the
// sectors, named styles with their aliases and change reports, freeing a
// style under cells of two sheets, moving sheets between stylers, and a
// styler set to nothing or freed keeping the cells' own formatting.
#include <gtest/gtest.h>

#include "zqbase/stream.h"
#include "zqengine/errors.h"
#include "zqengine/helpers.h"
#include "zqengine/sheet.h"

using zqbase::Point;

namespace zqengine {
namespace {

// Each test runs against a freshly reset manager with the cell classes registered in SetUp, and
// the manager is reset again in TearDown so nothing one test registers or creates reaches the
// next.
class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  void TearDown() override { ResetManagerForTesting(); }

  // Returns the client-section cell at p, creating it if absent, and dereferences without a check:
  // callers rely on GetOrCreateCell yielding a cell for every point they pass. The reference lives
  // only as long as the sheet that owns the cell.
  static TZQCell& CellAt(TZQSheet& sheet, Point p) {
    return *sheet.Section(sClient).GetOrCreateCell(p);
  }
};

TEST_F(StyleTest, BaseStylesStartWithTheirDefaultsAndOwnEverything) {
  TZQSheet sheet;
  TZQBaseStyle& title = sheet.BaseTitleStyle();
  EXPECT_EQ(title.Frame(), frFlatUp);
  EXPECT_EQ(title.Color(), zqbase::clBtnFace);
  EXPECT_EQ(title.HorzAlign(), haCenter);
  EXPECT_EQ(title.VertAlign(), vaCenter);
  EXPECT_EQ(title.LinesColor(), 0);
  EXPECT_EQ(title.ErrorColor(), 255);
  EXPECT_FALSE(title.IsClient());
  TZQBaseStyle& client = sheet.BaseClientStyle();
  EXPECT_EQ(client.WrapMode(), wmWrapWords);
  EXPECT_EQ(client.VertAlign(), vaBottom);
  EXPECT_EQ(client.HorzAlign(), haLeft);
  EXPECT_EQ(client.Color(), zqbase::clWindow);
  EXPECT_EQ(client.LinesColor(), zqbase::clBtnFace);
  EXPECT_EQ(client.Frame(), frNone);
  EXPECT_EQ(client.GetCellClass(), &TZQCString::StaticClass());
  // Both base styles own all properties from the start (Props() is 1023), and the loop shows that
  // setting indent, font name and styles leaves that mask unchanged.
  for (TZQBaseStyle* style : {&title, &client}) {
    EXPECT_EQ(style->Props(), 1023);
    style->SetIndent(4);
    style->Font().SetName("Courier");
    style->SetStyles(CellStyleBit(csReadOnly));
    EXPECT_EQ(style->Props(), 1023);  // setting never changes what it owns
  }
  // The csReadOnly bit set through the client base style is the default of attribute table 6, so
  // reading an empty client position returns it.
  EXPECT_EQ(sheet.Section(sClient).GetAttr(6, 0, 0), CellStyleBit(csReadOnly));
}

TEST_F(StyleTest, BaseStyleWordsBecomeTheDefaultsOfTheirTables) {
  // Word index -> attribute table; lines have no default, the rest do.
  struct Case {
    int word;
    int table;
  };
  // Each pair maps a base-style word to the attribute table it feeds; for example, word 4 becomes
  // the default of table 2, and word 8 the default of table 4.
  const Case cases[] = {{4, 2}, {5, 3}, {8, 4}, {9, 5}, {10, 6}, {11, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TZQSheet sheet;
    TZQSection& body = sheet.Section(sClient);
    TZQSection& corner = sheet.Section(sTitle);
    // Storing 0x777 at (1,1) creates a row list for row 1. That lets the checks below cover both
    // an absent entry inside an existing row list (3,1) and a row with no list (3,4).
    body.SetAttr(c.table, {1, 1, 2, 2}, 0x777);  // a row list exists at row 1
    corner.SetAttr(c.table, {0, 0, 1, 1}, 0x777);
    sheet.BaseClientStyle().WriteProp(c.word, 0x123);
    EXPECT_EQ(body.GetAttr(c.table, 3, 1), 0x123);    // absent entry of a row list
    EXPECT_EQ(body.GetAttr(c.table, 3, 4), 0x123);    // no row list at all
    EXPECT_EQ(body.GetAttr(c.table, 1, 1), 0x777);    // stored entries stay
    EXPECT_NE(corner.GetAttr(c.table, 0, 1), 0x123);  // the title sectors are not served
  }
  // Records every sector the sheet invalidates, so the loop can count the reports from line-word
  // writes.
  struct Sectors : IZQSheetUser {
    std::vector<TZQSector> invalidated;
    void InvalidateSector(TZQSector sector) override { invalidated.push_back(sector); }
  } user;
  // Writing these line words to the title base style puts nothing in the column section's tables 0
  // and 1; each write instead invalidates the title sectors. The user is removed before each sheet
  // dies.
  for (int word : {0, 2, 6, 1, 3, 7}) {
    TZQSheet sheet;
    sheet.AddUser(&user);
    sheet.BaseTitleStyle().WriteProp(word, PackLine({1, 0}));
    EXPECT_TRUE(sheet.Section(sCols).Attr(0).IsEmpty());
    EXPECT_TRUE(sheet.Section(sCols).Attr(1).IsEmpty());
    sheet.RemoveUser(&user);
  }
  EXPECT_EQ(user.invalidated.size(), 6u * 3u);  // each title sector, each line word
}

TEST_F(StyleTest, BaseStyleChangesReachEveryCellOfItsSectors) {
  TZQSheet sheet;
  TZQCell& plain = CellAt(sheet, {0, 0});
  TZQCell& own = CellAt(sheet, {1, 0});
  own.SetHorzAlign(haRight);
  // The cell without its own alignment follows the base style. The cell that set haRight keeps its
  // own value.
  sheet.BaseClientStyle().SetHorzAlign(haCenter);
  EXPECT_EQ(plain.HorzAlign(), haCenter);
  EXPECT_EQ(own.HorzAlign(), haRight);
  // The flag is cleared first so the next two steps show which base-style changes mark the sheet
  // modified.
  sheet.SetModified(false);
  sheet.BaseClientStyle().SetLinesColor(0x00FF00);
  EXPECT_FALSE(sheet.Modified());  // a colour of the painter only
  sheet.BaseClientStyle().Font().SetName("Courier");
  EXPECT_TRUE(sheet.Modified());
  EXPECT_EQ(plain.Font().Name(), "Courier");
}

TEST_F(StyleTest, NamedStylesAliasesAndChangeReports) {
  TZQStyler styler;
  int changes = 0;
  int modified = 0;
  styler.on_change = [&](zqbase::Persistent*) { ++changes; };
  styler.on_modified = [&](zqbase::Persistent*) { ++modified; };
  TZQStyle* head = styler.AddStyle("Head");
  TZQStyle* body = styler.AddStyle("Body");
  // Two adds are reported twice through on_change but only once through on_modified.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(modified, 1);
  // AddStyle with an existing alias returns that style and reports nothing. Lookup compares
  // aliases exactly, so "head" finds nothing.
  EXPECT_EQ(styler.AddStyle("Head"), head);  // found: no report
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(styler.FindStyle("head"), nullptr);  // exact comparison
  EXPECT_EQ(body->Index(), 1);

  // Re-setting a style's own alias neither raises nor reports a change.
  head->SetAlias("Head");
  EXPECT_EQ(changes, 2);
  try {
    body->SetAlias("Head");
    FAIL() << "a duplicate alias must raise";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Style named \"Head\" already exists!");
  }
  // The failed SetAlias leaves both aliases unchanged.
  EXPECT_EQ(body->Alias(), "Body");
  EXPECT_EQ(head->Alias(), "Head");

  // The layout word reports prStyles; the layout setter adds prLayout.
  body->SetHorzAlign(haRight);
  EXPECT_TRUE(body->Owns(prStyles));
  EXPECT_TRUE(body->Owns(prLayout));
  EXPECT_FALSE(body->Owns(prColor));

  // The flag and the counter are reset so that two property changes can be shown to mark the
  // styler once.
  styler.SetModified(false);
  modified = 0;
  body->SetColor(0x0000FF);
  body->SetFrame(frDeepUp);
  EXPECT_TRUE(styler.Modified());
  EXPECT_EQ(modified, 1);
}

TEST_F(StyleTest, ADuplicateAliasRaisesWhileReading) {
  TZQStyler source;
  // The written record carries the alias "Total" and the colour 0x00FFFF.
  TZQStyle* saved = source.AddStyle("Total");
  saved->SetColor(0x00FFFF);
  zqbase::MemoryStream stream;
  saved->WriteRecord(stream);

  TZQStyler target;
  target.AddStyle("Total");
  TZQStyle* loading = target.AddStyle("");
  stream.SetPosition(0);
  // The read fails because the target already has "Total", yet it consumes the whole record, and
  // the loading style keeps its empty alias.
  EXPECT_FALSE(loading->ReadRecord(stream));  // the record fails as a whole
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(loading->Alias(), "");
  TZQStyler fresh;
  TZQStyle* copy = new TZQStyle(&fresh);
  stream.SetPosition(0);
  // The same bytes read into a styler without that alias succeed and restore both the alias and
  // the colour.
  EXPECT_TRUE(copy->ReadRecord(stream));
  EXPECT_EQ(copy->Alias(), "Total");
  EXPECT_EQ(copy->Color(), 0x00FFFF);
}

TEST_F(StyleTest, FreeingAStyleFreesTheCellsOfEverySheetAndReportsOnce) {
  TZQStyler styler;
  TZQSheet one;
  TZQSheet two;
  // Both sheets share one styler, so freeing its style has to reach cells in each sheet.
  one.SetStyler(&styler);
  two.SetStyler(&styler);
  TZQStyle* style = styler.AddStyle("Red");
  style->SetColor(0x0000FF);
  style->Font().SetName("Courier");
  TZQCell& a = CellAt(one, {0, 0});
  TZQCell& b = CellAt(two, {2, 2});
  a.SetBasedOn(style);
  b.SetBasedOn(style);
  EXPECT_EQ(b.Font().Name(), "Courier");
  int changes = 0;
  // The handler is attached after setup, so only reports caused by the delete are counted.
  styler.on_change = [&](zqbase::Persistent*) { ++changes; };
  // Deleting the style unbinds the cells in both sheets, gives a single change report, and removes
  // it from the styler. Cell b's font then no longer comes from the style.
  delete style;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.GetBasedOn(), nullptr);
  EXPECT_EQ(b.GetBasedOn(), nullptr);
  EXPECT_NE(b.Font().Name(), "Courier");
  EXPECT_EQ(styler.StyleCount(), 0);
}

TEST_F(StyleTest, AStyleOfAnotherStylerCannotBeUsed) {
  TZQStyler mine;
  TZQStyler other;
  TZQSheet sheet;
  sheet.SetStyler(&mine);
  TZQCell& cell = CellAt(sheet, {0, 0});
  try {
    // The style belongs to a styler the sheet is not connected to, so SetBasedOn raises. The cell
    // stays unbound and does not own prBasedOn.
    cell.SetBasedOn(other.AddStyle("X"));
    FAIL() << "a style of another styler must raise";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Cannot use Style from disconnected Styler!");
  }
  EXPECT_EQ(cell.GetBasedOn(), nullptr);
  EXPECT_FALSE(cell.Owns(prBasedOn));
}

TEST_F(StyleTest, MovingBetweenStylersRebindsByAliasAndKeepsOwnFormatting) {
  TZQStyler a;
  TZQStyler b;
  TZQSheet sheet;
  sheet.SetStyler(&a);
  a.AddStyle("Head")->SetHorzAlign(haRight);
  a.AddStyle("Gone")->SetFrame(frDeepDown);
  // In b, "Other" takes index 0 and "Head" index 1, while a has "Head" at 0 and "Gone" at 1.
  b.AddStyle("Other");
  TZQStyle* head_b = b.AddStyle("Head");
  head_b->SetHorzAlign(haCenter);
  TZQCell& head = CellAt(sheet, {0, 0});
  TZQCell& gone = CellAt(sheet, {1, 3});
  // A cell of the column title section is also bound to "Head", to show that rebinding reaches
  // title sections too.
  TZQCell& title = *sheet.Section(sCols).GetOrCreateCell({2, 0});
  head.SetBasedOn(a.FindStyle("Head"));
  gone.SetBasedOn(a.FindStyle("Gone"));
  title.SetBasedOn(a.FindStyle("Head"));
  head.Font().SetName("Courier");  // the cell's own
  gone.SetColor(0x00FF00);
  int changed = 0;
  sheet.on_styler_changed = [&](zqbase::Persistent*) { ++changed; };

  // Switching stylers reports once and rebinds by alias: head and title go to b's "Head" and take
  // its haCenter, while head keeps its own Courier font. Gone finds no "Gone" in b and is unbound.
  sheet.SetStyler(&b);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(head.GetBasedOn(), head_b);
  EXPECT_EQ(head.HorzAlign(), haCenter);
  EXPECT_EQ(head.Font().Name(), "Courier");
  EXPECT_EQ(title.GetBasedOn(), head_b);
  EXPECT_EQ(gone.GetBasedOn(), nullptr);  // B has no such alias
  EXPECT_EQ(gone.Frame(), frDeepDown);    // attributes of the position stay
  EXPECT_EQ(gone.Color(), 0x00FF00);
  // The sheet is now registered only with b.
  EXPECT_EQ(a.SheetCount(), 0);
  ASSERT_EQ(b.SheetCount(), 1);
  EXPECT_EQ(b.Sheet(0), &sheet);

  // Written, the cells refer to B's positions.
  zqbase::MemoryStream stream;
  // The written record stores the style's position in b. "Head" is at index 1 there because
  // "Other" is at 0, so the probe reads a pending index of 1.
  head.WriteRecord(stream);
  TZQCString probe(nullptr);
  stream.SetPosition(0);
  probe.ReadRecord(stream);
  EXPECT_EQ(probe.PendingStyleIndex(), 1);
}

TEST_F(StyleTest, NoStylerDropsNamedStylesButKeepsTheCellsOwnFormatting) {
  for (bool free_styler : {false, true}) {
    SCOPED_TRACE(free_styler ? "styler freed" : "styler set to nothing");
    // The styler is held in a unique_ptr so the second pass can free it with reset while the sheet
    // still uses it.
    auto styler = std::make_unique<TZQStyler>();
    TZQSheet sheet;
    sheet.SetStyler(styler.get());
    TZQStyle* style = styler->AddStyle("Mark");
    style->SetHorzAlign(haRight);
    style->SetColor(0x0000FF);
    TZQCell& cell = CellAt(sheet, {0, 0});
    cell.SetAsString("value");
    cell.SetBasedOn(style);
    cell.Font().SetName("Courier");
    cell.SetFrame(frBevelUp);
    cell.SetHint("note");
    TZQCell& plain = CellAt(sheet, {1, 1});
    // A cell never based on a style, used to check that plain cell formatting also survives losing
    // the styler.
    plain.SetIndent(3);
    if (free_styler) {
      styler.reset();
    } else {
      sheet.SetStyler(nullptr);
    }
    // Both paths leave the sheet without a styler and every cell unbound from the named style.
    EXPECT_EQ(sheet.Styler(), nullptr);
    EXPECT_EQ(cell.GetBasedOn(), nullptr);
    EXPECT_FALSE(cell.Owns(prBasedOn));
    EXPECT_EQ(cell.HorzAlign(), haLeft);  // came from the style: the base again
    EXPECT_EQ(cell.Font().Name(), "Courier");
    EXPECT_EQ(cell.Frame(), frBevelUp);
    EXPECT_EQ(cell.Color(), 0x0000FF);  // stored at the position: kept
    EXPECT_EQ(cell.AsString(), "value");
    EXPECT_EQ(cell.GetHint(), "note");
    // Own formatting survives both paths: the font, frame, value, hint and indent set directly on
    // the cells.
    EXPECT_EQ(plain.Indent(), 3);
  }
}

}  // namespace
}  // namespace zqengine
