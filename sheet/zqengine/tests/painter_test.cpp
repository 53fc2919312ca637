// The sector painter on the recording canvas: fills, grid lines, merged
// areas, cells, frames, diagonals, style marks, comment marks and border
// lines, each read from the canvas's log.
#include "zqengine/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "zqbase/canvas.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

using zqbase::Rect;

namespace zqengine {
namespace {

using zqbase::RecordingCanvas;

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet_ = std::make_unique<TZQSheet>();
    sheet_->SetColCount(4);
    sheet_->SetRowCount(3);
  }
  void TearDown() override {
    sheet_.reset();
    ResetManagerForTesting();
  }

  TZQSection& Body() { return sheet_->Section(sClient); }

  // A request over the whole body with its top-left pixel at (0, 0).
  PaintRequest BodyRequest() {
    PaintRequest r;
    r.col_sizes = &sheet_->SizeListOf(sCols, kBodyPart);
    r.row_sizes = &sheet_->SizeListOf(sRows, kBodyPart);
    r.canvas = &canvas_;
    r.last_col = sheet_->ColCount();
    r.last_row = sheet_->RowCount();
    r.x1 = static_cast<int32_t>(sheet_->SizeSum(sCols, kBodyPart, r.last_col));
    r.y1 = static_cast<int32_t>(sheet_->SizeSum(sRows, kBodyPart, r.last_row));
    for (const auto& area : Body().Unions()) {
      const Rect& c = area->rect;
      area->pixel_rect = {static_cast<int32_t>(sheet_->SizeSum(sCols, kBodyPart, c.left)),
                          static_cast<int32_t>(sheet_->SizeSum(sRows, kBodyPart, c.top)),
                          static_cast<int32_t>(sheet_->SizeSum(sCols, kBodyPart, c.right)),
                          static_cast<int32_t>(sheet_->SizeSum(sRows, kBodyPart, c.bottom))};
      r.areas.push_back(area.get());
    }
    return r;
  }

  std::vector<std::string> Paint(PaintRequest r) {
    canvas_.ClearLog();
    PaintSector(Body(), r);
    return canvas_.Log();
  }

  static std::vector<std::string> Matching(const std::vector<std::string>& log,
                                           const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : log) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  static ptrdiff_t IndexOf(const std::vector<std::string>& log, const std::string& line) {
    auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : it - log.begin();
  }

  RecordingCanvas canvas_;
  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(PainterTest, GridLinesGoOutOnceEachAndOnlyWhenTheyShow) {
  sheet_->SetLineVisible(1, sCols, false);  // a hidden column: no second line at its x
  auto lines = Matching(Paint(BodyRequest()), "PolyPolyline");
  ASSERT_EQ(lines.size(), 2u);
  // Rows 0..3 at the top of each row; pen of the base style's lines colour.
  EXPECT_EQ(lines[0],
            "PolyPolyline [(0,-1) (180,-1)] [(0,14) (180,14)] [(0,29) (180,29)] "
            "[(0,44) (180,44)] pen=8000000F");
  EXPECT_EQ(lines[1].substr(0, lines[1].find(" pen")),
            "PolyPolyline [(-1,0) (-1,45)] [(59,0) (59,45)] [(119,0) (119,45)] [(179,0) (179,45)]");

  PaintRequest r = BodyRequest();
  r.vert_lines = false;
  EXPECT_EQ(Matching(Paint(r), "PolyPolyline").size(), 1u);
  r = BodyRequest();
  r.scale = 25;
  EXPECT_TRUE(Matching(Paint(r), "PolyPolyline").empty());
  sheet_->BaseClientStyle().SetLinesColor(sheet_->BaseClientStyle().Color());
  EXPECT_TRUE(Matching(Paint(BodyRequest()), "PolyPolyline").empty());
}

TEST_F(PainterTest, AColouredCellCoversTheLinesLeftAndAboveAndIsClippedOut) {
  TZQSectionRange(Body(), {1, 1, 2, 2}).SetColor(zqbase::clRed);
  TZQSectionRange(Body(), {2, 1, 3, 2})
      .SetColor(zqbase::clWindow);  // the base colour: left to the hook
  int hooks = 0;
  PaintRequest r = BodyRequest();
  r.hook = [&](PaintRequest& q) {
    ++hooks;
    q.canvas->FillRect({0, 0, 1, 1});  // marks where the hook ran
  };
  auto log = Paint(r);
  EXPECT_EQ(hooks, 1);
  auto fills = Matching(log, "FillRect");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0], "FillRect (59,14,120,30) brush=FF");
  const auto fill = IndexOf(log, fills[0]);
  EXPECT_EQ(log[static_cast<size_t>(fill + 1)], "ExcludeClip (59,14,120,30)");
  // Backgrounds, hook, grid lines, then the clip is reset before the cells.
  const auto hook = IndexOf(log, "FillRect (0,0,1,1) brush=FF");
  EXPECT_GT(hook, fill);
  const auto grid = IndexOf(log, Matching(log, "PolyPolyline")[0]);
  EXPECT_GT(grid, hook);
  EXPECT_EQ(log[static_cast<size_t>(grid + 2)], "ResetClip");
}

// Neighbours of one colour in a row are one rectangle (two that only meet
// leave a seam where a printed page is shown at another resolution); a
// hidden column between them covers no pixel and does not part them.
TEST_F(PainterTest, NeighboursOfOneColourInARowAreFilledAsOneRectangle) {
  sheet_->SetLineVisible(2, sCols, false);
  TZQSectionRange(Body(), {0, 0, 4, 1}).SetColor(zqbase::clRed);
  TZQSectionRange(Body(), {2, 0, 3, 2}).SetColor(zqbase::clGreen);  // hidden
  TZQSectionRange(Body(), {0, 1, 1, 2}).SetColor(zqbase::clRed);
  TZQSectionRange(Body(), {1, 1, 2, 2}).SetColor(zqbase::clBlue);
  TZQSectionRange(Body(), {3, 1, 4, 2}).SetColor(zqbase::clBlue);
  const auto log = Paint(BodyRequest());
  EXPECT_EQ(Matching(log, "FillRect"),
            (std::vector<std::string>{"FillRect (-1,-1,180,15) brush=FF",
                                      "FillRect (-1,14,60,30) brush=FF",
                                      "FillRect (59,14,180,30) brush=FF0000"}));
  EXPECT_EQ(Matching(log, "ExcludeClip").size(), 3u);
}

TEST_F(PainterTest, AMergedAreaIsPaintedOnceWithItsAnchorsContent) {
  sheet_->SetText(0, 0, "merged");
  Body().Merge({0, 0, 2, 2});
  sheet_->SetText(3, 2, "alone");
  auto log = Paint(BodyRequest());
  // Before the grid lines, the area less its last column and row is clipped out.
  const auto exclude = IndexOf(log, "ExcludeClip (0,0,119,29)");
  ASSERT_GE(exclude, 0);
  EXPECT_LT(exclude, IndexOf(log, Matching(log, "PolyPolyline")[0]));
  auto texts = Matching(log, "DrawText");
  ASSERT_EQ(texts.size(), 2u);
  // Base layout: bottom-aligned words, measured first; one line of 13 pixels.
  EXPECT_EQ(texts[0], "DrawText \"merged\" (0,17,120,30) flags=74");
  EXPECT_EQ(texts[1], "DrawText \"alone\" (180,32,240,45) flags=74");
  // The whole area goes out of the clip once drawn; nothing draws inside it again.
  const auto after = IndexOf(log, "ExcludeClip (0,0,120,30)");
  ASSERT_GE(after, 0);
  for (size_t i = static_cast<size_t>(after); i < log.size(); ++i) {
    EXPECT_EQ(log[i].find("(0,0,60,15)"), std::string::npos) << log[i];
    EXPECT_EQ(log[i].find("(60,15,120,30)"), std::string::npos) << log[i];
  }
}

TEST_F(PainterTest, FramesFollowTheTableAndClipTheContentInsideThem) {
  struct Case {
    TZQFrame frame;
    std::string edge;  // empty: no edge drawn
    std::string clip;
  };
  const Case cases[] = {
      {frNone, "", "IntersectClip (60,0,119,14)"},
      {frFlatUp, "DrawEdge (60,0,120,15) edge=4 flags=F", "IntersectClip (61,1,119,14)"},
      {frFlatDown, "DrawEdge (60,0,120,15) edge=8 flags=100F", "IntersectClip (61,1,119,14)"},
      {frDeepUp, "DrawEdge (60,0,120,15) edge=5 flags=100F", "IntersectClip (62,2,118,13)"},
      {frDeepDown, "DrawEdge (60,0,120,15) edge=10 flags=100F", "IntersectClip (62,2,118,13)"},
      {frBevelUp, "DrawEdge (60,0,120,15) edge=9 flags=F", "IntersectClip (62,2,118,13)"},
      {frBevelDown, "DrawEdge (60,0,120,15) edge=6 flags=F", "IntersectClip (62,2,118,13)"},
  };
  sheet_->SetText(1, 0, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.frame));
    PaintRequest r = BodyRequest();
    r.frame_of = [&](int32_t x, int32_t y) {
      return static_cast<uint8_t>(x == 1 && y == 0 ? c.frame : frNone);
    };
    auto log = Paint(r);
    auto edges = Matching(log, "DrawEdge");
    if (c.edge.empty()) {
      EXPECT_TRUE(edges.empty());
    } else {
      EXPECT_EQ(edges, std::vector<std::string>{c.edge});
    }
    EXPECT_GE(IndexOf(log, c.clip), 0);
  }
  // Without frame_of the sector's own frame entry is used.
  TZQSectionRange(Body(), {1, 0, 2, 1}).SetFrame(frBevelUp);
  EXPECT_EQ(Matching(Paint(BodyRequest()), "DrawEdge"),
            std::vector<std::string>{"DrawEdge (60,0,120,15) edge=9 flags=F"});
}

TEST_F(PainterTest, BorderLinesOfTheBodyWithTheirPens) {
  TZQSectionRange(Body(), {1, 1, 3, 2}).SetLine(sLeft, MakeLine(zqbase::clBlue, 3));
  TZQSectionRange(Body(), {1, 1, 3, 2}).SetLine(sBottom, MakeLine(zqbase::clRed, 1));
  auto log = Paint(BodyRequest());
  std::vector<std::string> expected = {
      // The left line of column 1 over row 1, from the pixel above the cell to its last.
      "MoveTo (59,14)", "LineTo (59,30) pen=FF0000 width=3",
      // The bottom line under columns 1 and 2.
      "MoveTo (59,29)", "LineTo (120,29) pen=FF width=1", "MoveTo (119,29)",
      "LineTo (180,29) pen=FF width=1"};
  std::vector<std::string> drawn;
  for (const auto& line : log) {
    if (line.rfind("MoveTo", 0) == 0 || line.rfind("LineTo", 0) == 0) drawn.push_back(line);
  }
  EXPECT_EQ(drawn, expected);

  // The title sectors' lines are not this routine's.
  TZQSection& cols = sheet_->Section(sCols);
  TZQSectionRange(cols, {0, 0, 1, 1}).SetLine(sLeft, MakeLine(zqbase::clBlue, 2));
  PaintRequest r = BodyRequest();
  r.row_sizes = &sheet_->SizeListOf(sRows, kTitlePart);
  r.last_row = 1;
  canvas_.ClearLog();
  PaintSector(cols, r);
  EXPECT_TRUE(Matching(canvas_.Log(), "LineTo").empty());
}

TEST_F(PainterTest, ALineOnTheEdgeOfALaterMergedAreaIsStillDrawn) {
  // The bottom of columns 0..2 in row 0, then columns 1..3 of row 1 merged:
  // the area's top edge holds the line under two of its three columns.
  TZQSectionRange(Body(), {0, 0, 3, 1}).SetLine(sBottom, MakeLine(zqbase::clRed, 3));
  TZQSectionRange(Body(), {1, 1, 4, 2}).Merge(false);
  ASSERT_EQ(Body().Unions().size(), 1u);
  std::vector<std::string> drawn;
  for (const auto& line : Paint(BodyRequest())) {
    if (line.rfind("MoveTo", 0) == 0 || line.rfind("LineTo", 0) == 0) drawn.push_back(line);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"MoveTo (-1,14)", "LineTo (60,14) pen=FF width=3",
                                             "MoveTo (59,14)", "LineTo (120,14) pen=FF width=3",
                                             "MoveTo (119,14)", "LineTo (180,14) pen=FF width=3"}));
}

TEST_F(PainterTest, ThickDiagonalsStayInsideTheirCell) {
  TZQSectionRange(Body(), {0, 0, 1, 1}).SetLine(sBias1, MakeLine(zqbase::clBlack, 3));
  TZQSectionRange(Body(), {1, 0, 2, 1}).SetLine(sBias2, MakeLine(zqbase::clRed, 1));
  auto log = Paint(BodyRequest());
  const auto clip = IndexOf(log, "IntersectClip (0,0,60,15)");
  ASSERT_GE(clip, 1);
  EXPECT_EQ(log[static_cast<size_t>(clip - 1)], "Save");
  EXPECT_EQ(log[static_cast<size_t>(clip + 1)], "MoveTo (0,0)");
  EXPECT_EQ(log[static_cast<size_t>(clip + 2)], "LineTo (59,14) pen=0 width=3");
  EXPECT_EQ(log[static_cast<size_t>(clip + 3)], "Restore");
  // A thin diagonal is drawn unclipped.
  const auto thin = IndexOf(log, "MoveTo (119,0)");
  ASSERT_GE(thin, 0);
  EXPECT_EQ(log[static_cast<size_t>(thin + 1)], "LineTo (60,14) pen=FF width=1");
  EXPECT_NE(log[static_cast<size_t>(thin - 1)].rfind("IntersectClip", 0), 0u);
}

TEST_F(PainterTest, StyleMarksAndHiddenCells) {
  sheet_->SetText(0, 0, "secret");
  TZQSectionRange(Body(), {0, 0, 1, 1}).SetStyles(CellStyleBit(csHidden) | CellStyleBit(csProtect));
  TZQSectionRange(Body(), {1, 0, 2, 1}).SetStyles(CellStyleBit(csNotify));
  // Outside edit mode: no marks, and the hidden cell is not drawn...
  auto log = Paint(BodyRequest());
  EXPECT_TRUE(Matching(log, "DrawText").empty());
  EXPECT_TRUE(Matching(log, "InvertRect").empty());
  EXPECT_TRUE(Matching(log, "HatchInvertRect").empty());
  EXPECT_TRUE(Matching(log, "DrawFocusRect").empty());
  // ... unless hidden cells are asked for (printing with PrintHidden).
  PaintRequest r = BodyRequest();
  r.show_hidden = true;
  EXPECT_EQ(Matching(Paint(r), "DrawText").size(), 1u);
  // Edit mode: drawn, hatched, protected corner, notify focus rectangle.
  r = BodyRequest();
  r.show_style_marks = true;
  log = Paint(r);
  EXPECT_EQ(Matching(log, "DrawText").size(), 1u);
  EXPECT_EQ(Matching(log, "InvertRect"), std::vector<std::string>{"InvertRect (0,0,3,3)"});
  EXPECT_EQ(Matching(log, "HatchInvertRect"),
            std::vector<std::string>{"HatchInvertRect (0,0,60,15) origin=(0,0)"});
  EXPECT_EQ(Matching(log, "DrawFocusRect"),
            std::vector<std::string>{"DrawFocusRect (60,0,120,15)"});
}

TEST_F(PainterTest, CommentMarksOnlyWhenAskedFor) {
  sheet_->SetText(2, 1, "noted");
  Body().GetCell({2, 1})->SetHint("a remark");
  sheet_->SetText(0, 0, "plain");
  PaintRequest r = BodyRequest();
  EXPECT_TRUE(Matching(Paint(r), "Polygon").empty());
  r.show_comment_marks = true;
  EXPECT_EQ(Matching(Paint(r), "Polygon"),
            std::vector<std::string>{"Polygon (175,15) (179,15) (179,19) brush=FF"});
  // An outside hint (csExtHint) gets the mark as well.
  TZQSectionRange(Body(), {0, 0, 1, 1}).SetStyles(CellStyleBit(csExtHint));
  r = BodyRequest();
  r.show_comment_marks = true;
  EXPECT_EQ(Matching(Paint(r), "Polygon").size(), 2u);
}

// Remembers the font and background mode every text was drawn with.
class FontProbeCanvas : public RecordingCanvas {
 public:
  int32_t DrawText(std::string_view text, Rect& rect, uint32_t flags) override {
    if (!(flags & zqbase::kTextCalcRect)) {
      fonts.push_back(font);
      transparent.push_back(transparent_text);
    }
    return RecordingCanvas::DrawText(text, rect, flags);
  }
  std::vector<zqbase::FontDesc> fonts;
  std::vector<bool> transparent;
};

TEST_F(PainterTest, ContentTakesIndentFontScaleAndClearsThePendingRepaint) {
  TZQSectionRange range(Body(), {1, 1, 2, 2});
  range.SetIndent(4);
  range.SetVertAlign(vaTop);
  sheet_->SetText(1, 1, "abc");
  TZQCell* cell = Body().GetCell({1, 1});
  cell->Font().SetSize(10);
  cell->Font().SetStyle(zqbase::fsBold);
  cell->SetState(TZQPersistent::kRepaintQueued, true);
  FontProbeCanvas probe;
  PaintRequest r = BodyRequest();
  r.canvas = &probe;
  r.scale = 200;
  PaintSector(Body(), r);
  EXPECT_FALSE(cell->HasState(TZQPersistent::kRepaintQueued));
  EXPECT_EQ(Matching(probe.Log(), "DrawText"),
            std::vector<std::string>{"DrawText \"abc\" (64,15,116,30) flags=74"});
  ASSERT_EQ(probe.fonts.size(), 1u);
  EXPECT_EQ(probe.fonts[0].SizeInPoints(), 20);
  EXPECT_EQ(probe.fonts[0].style, zqbase::fsBold);
  EXPECT_TRUE(probe.transparent[0]);
  // Save and Restore around the cell leave the canvas's own font alone.
  EXPECT_EQ(probe.font, zqbase::FontDesc{});
}

TEST_F(PainterTest, TheSizeArraysAreReleasedAlsoWhenPaintingRaises) {
  PaintRequest r = BodyRequest();
  r.hook = [](PaintRequest& q) {
    EXPECT_EQ(q.col_widths, (std::vector<int32_t>{60, 60, 60, 60, 60}));
    EXPECT_EQ(q.row_heights, (std::vector<int32_t>{15, 15, 15, 15}));
    throw std::runtime_error("hook failed");
  };
  EXPECT_THROW(PaintSector(Body(), r), std::runtime_error);
  EXPECT_TRUE(r.col_widths.empty());
  EXPECT_TRUE(r.row_heights.empty());
  PaintRequest none;
  EXPECT_THROW(PaintSector(Body(), none), EZQGridError);
}

}  // namespace
}  // namespace zqengine
