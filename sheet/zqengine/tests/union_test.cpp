// Merged areas: merging frees the cells under an area but its anchor,
// replaces the areas it overlaps, unifies lines and attributes (keeping what
// follows the default), follows inserted and deleted lines and limits, and
// the anchor positions a walk visits.
#include <gtest/gtest.h>

#include <random>

#include "zqengine/helpers.h"
#include "zqengine/range.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {
namespace {

class UnionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet_ = std::make_unique<TZQSheet>();
    sheet_->SetColCount(10);
    sheet_->SetRowCount(10);
  }
  void TearDown() override {
    sheet_.reset();
    ResetManagerForTesting();
  }
  TZQSection& Body() { return sheet_->Section(sClient); }
  std::vector<Rect> Areas() {
    std::vector<Rect> rects;
    for (const auto& u : Body().Unions()) rects.push_back(u->rect);
    return rects;
  }

  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(UnionTest, MergingKeepsOnlyTheAnchorCell) {
  struct Selections : IZQSheetUser {
    int changed = 0;
    void SelectionsChanged(int flag) override { changed += flag == 0 ? 1 : 100; }
  } user;
  sheet_->AddUser(&user);
  sheet_->SetText(1, 1, "inside");
  Body().Merge({0, 0, 3, 2});
  EXPECT_EQ(user.changed, 1);  // views hear that the areas changed
  sheet_->RemoveUser(&user);
  ASSERT_EQ(Areas(), std::vector<Rect>{(Rect{0, 0, 3, 2})});
  EXPECT_EQ(Body().Unions()[0]->cell, nullptr);  // no cell at the top-left
  EXPECT_EQ(Body().Row(1)->Cell(1), nullptr);    // the value inside is gone
  // A cell created anywhere inside lives at the anchor.
  TZQCell* cell = sheet_->GetCell(2, 1);
  EXPECT_EQ(Body().Unions()[0]->cell, cell);
  EXPECT_EQ(cell->GetRect(), (Rect{0, 0, 3, 2}));
  EXPECT_TRUE(cell->HasState(TZQPersistent::kAnchor));
  EXPECT_TRUE(cell->IsSingle());
  // Merging over it replaces it; the anchor keeps its cell.
  sheet_->SetText(4, 1, "right");
  Body().Merge({2, 1, 5, 3});
  EXPECT_EQ(Areas(), std::vector<Rect>{(Rect{2, 1, 5, 3})});
  EXPECT_FALSE(cell->HasState(TZQPersistent::kAnchor));
  EXPECT_EQ(sheet_->FindCell(4, 1), nullptr);
  Body().Merge({7, 7, 8, 8});    // one cell: nothing
  Body().Merge({9, 9, 12, 12});  // clipped to one cell: nothing
  EXPECT_EQ(Areas().size(), 1u);
  Body().RemoveUnions({0, 0, 10, 10});
  EXPECT_TRUE(Areas().empty());
}

TEST_F(UnionTest, UnifyingClearsInnerLinesAndCopiesTheTopLeft) {
  TZQSection& body = Body();
  const int32_t line = PackLine({1, zqbase::clBlack});
  const int32_t thick = PackLine({2, 0x0000FF});
  body.WriteProp({1, 2, 2, 3}, sLeft, line);    // middle row only: uneven, and column 0's too
  body.WriteProp({1, 1, 4, 4}, sRight, thick);  // full height: stays
  body.WriteProp({1, 1, 4, 4}, sVInside, line);
  body.WriteProp({1, 1, 4, 4}, sHInside, line);
  body.WriteProp({1, 1, 4, 4}, sTop, line);
  body.SetAttr(4, {1, 1, 2, 2}, 0x00FF00);  // colour of the top-left
  body.SetAttr(4, {3, 3, 4, 4}, 0x0000FF);
  body.SetAttr(5, {2, 2, 3, 3}, frDeepDown);  // frame elsewhere: follows the top-left's default
  body.SetAttr(2, {1, 1, 4, 4}, line);        // a uniform diagonal stays
  body.SetAttr(3, {1, 1, 2, 2}, line);        // an uneven one goes
  body.Merge({1, 1, 4, 4});
  bool uniform = true;
  EXPECT_EQ(body.RawAttr(0, 2, 1), line);  // the right border of (0, 2) stays
  EXPECT_EQ(body.ReadProp({1, 1, 4, 4}, sRight, uniform), thick);
  EXPECT_EQ(body.ReadProp({1, 1, 4, 4}, sTop, uniform), line);
  EXPECT_EQ(body.ReadProp({1, 1, 4, 4}, sVInside, uniform), 0);
  EXPECT_EQ(body.ReadProp({1, 1, 4, 4}, sHInside, uniform), 0);
  for (int32_t y = 1; y < 4; ++y) {
    for (int32_t x = 1; x < 4; ++x) {
      EXPECT_EQ(body.GetAttr(4, x, y), 0x00FF00);
      EXPECT_EQ(body.GetAttr(2, x, y), line);
      EXPECT_EQ(body.GetAttr(3, x, y), 0);
      EXPECT_EQ(body.RawAttr(5, x, y), 0);  // follows the default
    }
  }
  sheet_->BaseClientStyle().SetFrame(frBevelDown);
  EXPECT_EQ(body.GetAttr(5, 2, 2), frBevelDown);
  // A colour written anywhere inside covers the whole area.
  TZQSectionRange corner(body, {3, 3, 4, 4});
  corner.SetColor(0x123456);
  EXPECT_EQ(body.GetAttr(4, 1, 1), 0x123456);
  EXPECT_EQ(body.GetAttr(4, 4, 4), zqbase::clWindow);
}

TEST_F(UnionTest, MergingKeepsTheLinesOfCellsOutsideTheArea) {
  TZQSection& body = Body();
  const TZQLine thick{3, zqbase::clBlack};
  const int32_t word = PackLine(thick);
  const TZQSides outline = SideBit(sLeft) | SideBit(sTop) | SideBit(sRight) | SideBit(sBottom);
  // A thick outline around B2:D4, then C5:E5 merged under it: the area's
  // top edge is the outline's bottom under C4:D4 and nothing under E4.
  TZQSectionRange(body, {1, 1, 4, 4}).SetLines(outline, thick);
  TZQSectionRange(body, {2, 4, 5, 5}).Merge(false);
  ASSERT_EQ(Areas(), std::vector<Rect>{(Rect{2, 4, 5, 5})});
  auto bottom_of_outline = [&] {
    bool uniform = true;
    return body.ReadProp({1, 1, 4, 4}, sBottom, uniform) == word && uniform;
  };
  EXPECT_TRUE(bottom_of_outline());
  EXPECT_EQ(body.GetAttr(1, 4, 4), 0);  // nothing was added under E4
  // Also after the area is normalised again (a colour written into it), and
  // the same with a left edge shared with the outline's right side.
  TZQSectionRange(body, {3, 4, 4, 5}).SetColor(zqbase::clYellow);
  EXPECT_TRUE(bottom_of_outline());
  {
    // And in the file.
    zqbase::MemoryStream file;
    sheet_->SaveToStream(file);
    file.SetPosition(0);
    TZQSheet back;
    back.LoadFromStream(file);
    for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(back.Section(sClient).RawAttr(1, x, 4), word) << x;
  }
  TZQSectionRange(body, {4, 2, 6, 6}).Merge(false);  // replaces C5:E5
  bool uniform = true;
  EXPECT_EQ(body.ReadProp({1, 1, 4, 4}, sRight, uniform), word);
  EXPECT_TRUE(uniform);
  // The edges of the sector have no cell beyond them: an uneven edge there
  // still goes, a uniform one stays.
  body.WriteProp({9, 8, 10, 9}, sRight, word);
  body.WriteProp({0, 8, 1, 9}, sLeft, word);
  body.WriteProp({0, 9, 1, 10}, sBottom, word);
  body.Merge({9, 7, 10, 10});
  body.Merge({0, 7, 1, 10});
  EXPECT_EQ(body.RawAttr(0, 8, 10), 0);
  EXPECT_EQ(body.RawAttr(0, 8, 0), 0);
  EXPECT_EQ(body.RawAttr(1, 0, 10), word);
}

TEST_F(UnionTest, AreasFollowInsertedAndDeletedLinesAndLimits) {
  TZQSection& body = Body();
  body.Merge({2, 2, 4, 3});
  body.Merge({6, 6, 8, 9});
  sheet_->SetText(2, 2, "anchor");
  sheet_->InsertColumns(0, 1);
  EXPECT_EQ(Areas(), (std::vector<Rect>{{3, 2, 5, 3}, {7, 6, 9, 9}}));
  EXPECT_EQ(sheet_->FindCell(4, 2)->AsString(), "anchor");
  sheet_->InsertColumns(4, -1);  // the first area is left with one cell: it goes
  EXPECT_EQ(Areas(), std::vector<Rect>{(Rect{6, 6, 8, 9})});
  EXPECT_FALSE(sheet_->FindCell(3, 2)->HasState(TZQPersistent::kAnchor));
  sheet_->SetRowCount(8);
  EXPECT_EQ(Areas(), std::vector<Rect>{(Rect{6, 6, 8, 8})});
  sheet_->SetColCount(6);
  EXPECT_TRUE(Areas().empty());
}

TEST_F(UnionTest, ACellResizesItsOwnArea) {
  TZQCell* cell = sheet_->GetCell(1, 1);
  cell->SetWidth(3);
  EXPECT_EQ(Areas(), std::vector<Rect>{(Rect{1, 1, 4, 2})});
  cell->SetRect({0, 0, 2, 2});  // moved to the cell's place
  EXPECT_EQ(Areas(), std::vector<Rect>{(Rect{1, 1, 3, 3})});
  EXPECT_EQ(cell->GetNamePath(), "Cell [1, 1]");
  cell->SetHeight(1);
  cell->SetWidth(1);
  EXPECT_TRUE(Areas().empty());
  EXPECT_FALSE(cell->HasState(TZQPersistent::kAnchor));
}

TEST_F(UnionTest, WalksVisitAnchorPositionsRowByRow) {
  TZQSection& body = Body();
  body.Merge({1, 0, 3, 2});
  sheet_->SetText(0, 1, "a");
  std::vector<Point> seen;
  const int32_t calls =
      body.ForEachPosition({0, 0, 3, 2}, [&](Point p, bool&) { seen.push_back(p); });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen, (std::vector<Point>{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(body.ForEachCellIn({0, 0, 3, 2}, false, [](TZQCell&, bool&) {}), 1);
  EXPECT_EQ(body.ForEachCellIn({0, 0, 3, 2}, true, [](TZQCell&, bool& stop) { stop = true; }), 1);
  EXPECT_EQ(body.ExpandToUnions({0, 1, 2, 2}), (Rect{0, 0, 3, 2}));
  EXPECT_EQ(body.AnchorOf({2, 1}), (Point{1, 0}));
  EXPECT_EQ(body.UnionAt({1, 0}, false), nullptr);
}

TEST_F(UnionTest, FindingAreasAgreesWithTheListThroughMergesAndShifts) {
  // Areas are found through an index of row bands: after random merges,
  // unmerges, line insertions and deletions and limits, every position must
  // find exactly the area the list says covers it, and no two overlap.
  sheet_->SetColCount(40);
  sheet_->SetRowCount(120);
  std::mt19937 rng(5);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  for (int step = 0; step < 150; ++step) {
    switch (pick(6)) {
      case 0:
      case 1:
      case 2: {
        const int32_t x = pick(40);
        const int32_t y = pick(120);
        Body().Merge({x, y, x + 1 + pick(4), y + 1 + pick(40)});
        break;
      }
      case 3:
        Body().RemoveUnions({pick(40), pick(120), pick(40) + 2, pick(120) + 2});
        break;
      case 4:
        sheet_->InsertLines(pick(2) == 0 ? sCols : sRows, pick(30), pick(9) - 4);
        break;
      default:
        sheet_->SetRowCount(100 + pick(40));
        break;
    }
    const auto& areas = Body().Unions();
    for (size_t i = 0; i < areas.size(); ++i) {
      for (size_t j = i + 1; j < areas.size(); ++j) {
        const Rect a = areas[i]->rect;
        const Rect b = areas[j]->rect;
        ASSERT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
                    b.bottom <= a.top)
            << "step " << step;
      }
    }
    for (int32_t y = step % 5; y < sheet_->RowCount(); y += 5) {
      for (int32_t x = 0; x < sheet_->ColCount(); ++x) {
        const TZQUnion* expected = nullptr;
        for (const auto& u : areas) {
          if (u->rect.Contains({x, y})) expected = u.get();
        }
        ASSERT_EQ(Body().UnionAt({x, y}), expected) << "step " << step << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zqengine
