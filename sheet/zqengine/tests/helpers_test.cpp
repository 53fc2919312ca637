/*
 * Checks the grid helper functions by feeding them small worked cases and comparing against
 * expected results. The helpers cover text splitting, column and cell names, shifting line spans
 * and rectangles, sheet sectors, and packing lines and layouts into words. Further cases cover
 * rectangle geometry, arrow drawing, window ancestry and designer notification. `ArrowCanvas`
 * records the points `DrawArrow` emits, and `CountingDesigner` counts `Modified` calls, so results
 * can be compared directly.
 */
#include "zqengine/helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "zqbase/canvas.h"
#include "zqengine/errors.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {
namespace {

// The split is at the first '|': "|x|y" gives "" and "x|y". Without a '|', the whole text is
// before and nothing is after.
TEST(GridHelpers, TextAroundACharacter) {
  struct Case {
    const char* text;
    const char* before;
    const char* after;
  };
  for (const Case& c : std::vector<Case>{
           {"0.00|s", "0.00", "s"}, {"0.00", "0.00", ""}, {"|x|y", "", "x|y"}, {"", "", ""}}) {
    EXPECT_EQ(TextBefore(c.text, '|'), c.before) << c.text;
    EXPECT_EQ(TextAfter(c.text, '|'), c.after) << c.text;
  }
}

// `ADD_FAILURE` runs only if `RaiseGridError` returns instead of throwing.
TEST(GridHelpers, RaiseGridErrorCarriesTheMessage) {
  try {
    RaiseGridError("bad");
    ADD_FAILURE();
  } catch (const EZQGridError& e) {
    EXPECT_EQ(e.Message(), "bad");
  }
}

// Names use letters as digits with no zero: 25 is "Z", 26 is "AA", and 702 is "AAA". A negative
// column gives an empty name.
TEST(GridHelpers, ColumnAndCellNames) {
  struct Case {
    int32_t column;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {-1, ""}}) {
    EXPECT_EQ(ColumnName(c.column), c.name) << c.column;
  }
  EXPECT_EQ(CellName({0, 0}), "A1");
  EXPECT_EQ(CellName({27, 0}), "AB1");
  // Rows are zero-based and printed plus one, so row `INT32_MAX` prints as 2147483648 without
  // wrapping.
  EXPECT_EQ(CellName({1, INT32_MAX}), "B2147483648");
}

// Letters are read case-insensitively ("ab3" is column 27). The row text is one more than the
// stored row.
TEST(GridHelpers, ParseCellNameAcceptsLettersThenARowFromOne) {
  struct Case {
    const char* name;
    Point cell;
  };
  for (const Case& c : std::vector<Case>{{"B2", {1, 1}},
                                         {"AA10", {26, 9}},
                                         {"ab3", {27, 2}},
                                         {"A2147483647", {0, INT32_MAX - 1}}}) {
    EXPECT_EQ(ParseCellName(c.name), c.cell) << c.name;
  }
  // The largest column round-trips through its name.
  const std::string last = ColumnName(INT32_MAX);
  EXPECT_EQ(ParseCellName(last + "1"), (Point{INT32_MAX, 0}));
}

// Every rejected name raises the same message, whether the fault is in the letters, the row or the
// range.
TEST(GridHelpers, ParseCellNameRejectsWhatIsNotACellName) {
  // No letters, no row, row 0 or below, rows and columns beyond 32 bits,
  // letters outside ASCII.
  for (const char* name :
       {"A0", "12", "", "A", "A-1", "A1x", "A2147483648", "AAAAAAAA1", "ZZZZZZZ1",
        "\xc3\xa9"
        "1",
        "A\xc3\xa9"}) {
    try {
      ParseCellName(name);
      ADD_FAILURE() << name;
    } catch (const EZQGridError& e) {
      EXPECT_EQ(e.Message(), "Unknown identifier!") << name;
    }
  }
}

TEST(GridHelpers, ShiftSpanForInsertionAndDeletion) {
  struct Case {
    int32_t at, count, first, last;
    int32_t new_first, new_last;
    bool empty;
  };
  for (const Case& c : std::vector<Case>{
           {3, 2, 3, 5, 5, 7, false},
           {3, 2, 1, 3, 1, 5, false},
           {3, 2, 1, 2, 1, 2, false},
           {3, -2, 4, 8, 3, 6, false},
           {3, -2, 3, 5, 3, 3, true},
           {3, -2, 1, 3, 1, 3, false},
           {3, 0, 5, 5, 5, 5, true},
           // Far lines saturate instead of overflowing.
           {0, 10, INT32_MAX - 5, INT32_MAX, INT32_MAX, INT32_MAX, true},
       }) {
    int32_t first = c.first, last = c.last;
    EXPECT_EQ(ShiftSpan(c.at, c.count, first, last), c.empty) << c.first << ".." << c.last;
    EXPECT_EQ(first, c.new_first) << c.first << ".." << c.last;
    EXPECT_EQ(last, c.new_last) << c.first << ".." << c.last;
  }
  // A non-zero first argument shifts `top` and `bottom`. Zero shifts `left` and `right`. The
  // return value is true once that pair meets.
  Rect r{1, 4, 3, 8};
  EXPECT_FALSE(ShiftRect(1, 3, -2, r));
  EXPECT_EQ(r, (Rect{1, 3, 3, 6}));
  EXPECT_FALSE(ShiftRect(0, 0, 2, r));
  EXPECT_EQ(r, (Rect{3, 3, 5, 6}));
  EXPECT_TRUE(ShiftRect(0, 3, -2, r));
}

// Negative left and top hold title lines. Each sector takes its part of the extent on either side
// of 0.
TEST(GridHelpers, SectorPartsOfTheSheetExtent) {
  const Rect extent{-2, -1, 5, 10};
  EXPECT_EQ(SectorPart(sCols, extent), (Rect{0, -1, 5, 0}));
  EXPECT_EQ(SectorPart(sRows, extent), (Rect{-2, 0, 0, 10}));
  EXPECT_EQ(SectorPart(sTitle, extent), (Rect{-2, -1, 0, 0}));
  EXPECT_EQ(SectorPart(sClient, extent), (Rect{0, 0, 5, 10}));
  // Without title lines the title sectors are empty.
  const Rect no_titles{0, 0, 5, 10};
  EXPECT_TRUE(SectorPart(sRows, no_titles).IsEmpty());
  EXPECT_TRUE(SectorPart(sCols, no_titles).IsEmpty());
  EXPECT_EQ(SectorPart(sTitle, no_titles), (Rect{}));
  // A sheet without body lines: left and top never pass right and bottom.
  EXPECT_EQ(SectorPart(sClient, Rect{-2, -1, -3, 0}), (Rect{-3, 0, -3, 0}));
}

// The colour's low 29 bits and its top bit are kept, with thickness in bits 29 and 30. For
// example, thickness 2 gives 0x40000000 plus clRed's 0xFF. A thickness of 0 or less, or `clNone`,
// packs to 0, and 0 unpacks to {0, clNone}.
TEST(GridHelpers, LineWordPacking) {
  using zqbase::clNone;
  struct Case {
    TZQLine line;
    uint32_t word;
    TZQLine unpacked;
  };
  for (const Case& c : std::vector<Case>{
           {{2, zqbase::clRed}, 0x400000FF, {2, zqbase::clRed}},
           {{0, zqbase::clRed}, 0, {0, clNone}},
           {{1, clNone}, 0, {0, clNone}},
           {{1, zqbase::clBlack}, 0x20000000, {1, zqbase::clBlack}},
           {{3, zqbase::clBtnFace}, 0xE000000F, {3, zqbase::clBtnFace}},
           // Bits 29 and 30 of the colour are dropped.
           {{1, 0x7FFFFFFF}, 0x3FFFFFFF, {1, 0x1FFFFFFF}},
           // A thickness outside 0..3 does not spill into the system bit.
           {{7, zqbase::clRed}, 0x600000FF, {3, zqbase::clRed}},
           {{-1, zqbase::clRed}, 0, {0, clNone}},
       }) {
    const int32_t word = PackLine(c.line);
    EXPECT_EQ(static_cast<uint32_t>(word), c.word) << c.line.thickness << " " << c.line.color;
    EXPECT_EQ(UnpackLine(word), c.unpacked) << c.word;
  }
  EXPECT_EQ(UnpackLine(0), (TZQLine{0, clNone}));
  EXPECT_EQ(MakeLine(zqbase::clRed, 2), (TZQLine{2, zqbase::clRed}));
  EXPECT_EQ(MakePoint(3, 4), (Point{3, 4}));
}

// 4464 is 0x1170, so the first field fills the low 16 bits and the three enum fields sit above it.
TEST(GridHelpers, LayoutWordPacking) {
  const TZQLayout layout{4464, haCenter, vaBottom, wmWrapWords};
  EXPECT_EQ(PackLayout(layout), 0x02121170);
  EXPECT_EQ(UnpackLayout(0x02121170), layout);
  // Bits outside the four fields are ignored.
  EXPECT_EQ(UnpackLayout(static_cast<int32_t>(0xF0000005u)), (TZQLayout{5, haLeft, vaTop, wmClip}));
}

// `CellsRect` orders two corner cells and adds one to the larger coordinates, so a single cell
// gives a 1×1 rectangle. `PointInRectIncl` also counts the right and bottom edges as inside.
TEST(GridHelpers, CellRectangles) {
  EXPECT_EQ(CellsRect({4, 7}, {2, 1}), (Rect{2, 1, 5, 8}));
  EXPECT_EQ(CellsRect({3, 3}, {3, 3}), (Rect{3, 3, 4, 4}));
  const Rect r{0, 0, 10, 5};
  EXPECT_TRUE(PointInRectIncl(10, 5, r));
  EXPECT_TRUE(PointInRectIncl(0, 0, r));
  EXPECT_FALSE(PointInRectIncl(11, 5, r));
  EXPECT_FALSE(PointInRectIncl(0, -1, r));
}

// For each pair, the four rectangles cover the cells in exactly one input. Unused slots are empty.
TEST(GridHelpers, XorRectsCoverTheSymmetricDifference) {
  using Rects = std::array<Rect, 4>;
  EXPECT_EQ(XorRects({0, 0, 10, 10}, {5, 5, 15, 15}),
            (Rects{Rect{0, 0, 5, 10}, {5, 0, 10, 5}, {10, 5, 15, 15}, {5, 10, 10, 15}}));
  EXPECT_EQ(XorRects({0, 0, 10, 10}, {2, 2, 5, 5}),
            (Rects{Rect{0, 0, 2, 5}, {2, 0, 10, 2}, {5, 2, 10, 10}, {0, 5, 5, 10}}));
  // Apart (or only touching): the two rectangles themselves.
  EXPECT_EQ(XorRects({0, 0, 2, 2}, {2, 0, 4, 2}), (Rects{Rect{0, 0, 2, 2}, {2, 0, 4, 2}, {}, {}}));
  // Equal: four rectangles of zero area.
  for (const Rect& r : XorRects({1, 1, 4, 4}, {1, 1, 4, 4})) {
    EXPECT_TRUE(r.Width() == 0 || r.Height() == 0) << zqbase::ToString(r);
  }
}

// A canvas that keeps the arrow's line and head.
class ArrowCanvas : public zqbase::RecordingCanvas {
 public:
  // The last `MoveTo` starts the path, and each `LineTo` extends it.
  std::vector<Point> path;
  std::vector<Point> head;
  void MoveTo(Point p) override { path = {p}; }
  void LineTo(Point p) override { path.push_back(p); }
  void Polygon(const std::vector<Point>& points) override { head = points; }
};

// The head is a triangle with its tip at `to`. Its base is 6 back along the line and 3 to each
// side, rounded to whole points. For (0,0) to (-10,10), the base centre is about (-5.76,5.76),
// which gives (-4,8) and (-8,4).
TEST(GridHelpers, ArrowHeadTurnsWithTheLine) {
  struct Case {
    Point from, to;
    std::vector<Point> head;
  };
  for (const Case& c : std::vector<Case>{
           {{0, 0}, {10, 0}, {{10, 0}, {4, -3}, {4, 3}}},
           {{10, 0}, {0, 0}, {{0, 0}, {6, 3}, {6, -3}}},
           {{0, 0}, {0, 10}, {{0, 10}, {3, 4}, {-3, 4}}},
           {{0, 10}, {0, 0}, {{0, 0}, {-3, 6}, {3, 6}}},
           {{5, 5}, {5, 5}, {{5, 5}, {2, 11}, {8, 11}}},  // no length: points up
           {{0, 0}, {-10, 10}, {{-10, 10}, {-4, 8}, {-8, 4}}},
       }) {
    ArrowCanvas canvas;
    DrawArrow(canvas, c.from, c.to);
    EXPECT_EQ(canvas.path, (std::vector<Point>{c.from, c.to}));
    EXPECT_EQ(canvas.head, c.head) << c.to.x << "," << c.to.y;
  }
}

TEST(GridHelpers, WindowAncestry) {
  // Windows 1 <- 2 <- 3 (parents to the left); 4 stands alone.
  int w[5] = {};
  // The parent lookup is passed in, so the test fixes the hierarchy 1 <- 2 <- 3.
  auto parent_of = [&](ZQWindowHandle h) -> ZQWindowHandle {
    if (h == &w[3]) return &w[2];
    if (h == &w[2]) return &w[1];
    return nullptr;
  };
  EXPECT_TRUE(IsWindowAncestor(&w[1], &w[3], parent_of));
  // A window counts as its own ancestor. A null pair does not.
  EXPECT_TRUE(IsWindowAncestor(&w[3], &w[3], parent_of));
  EXPECT_FALSE(IsWindowAncestor(&w[3], &w[1], parent_of));
  EXPECT_FALSE(IsWindowAncestor(&w[4], &w[3], parent_of));
  EXPECT_FALSE(IsWindowAncestor(nullptr, nullptr, parent_of));
}

// Counts `Modified` calls, so the test can see which designers were told.
class CountingDesigner : public ZQDesigner {
 public:
  int modified = 0;
  void Modified() override { ++modified; }
};

// `NotifyDesigner` walks up the owners from the sheet. Each owner that is designing, is not being
// read, and has a designer attached gets one `Modified` call.
TEST(GridHelpers, DesignersOfFormsBeingDesignedAreTold) {
  using zqbase::ComponentState;
  zqbase::Component outer;
  auto* form = new zqbase::Component(&outer);
  auto* sheet = new zqbase::Component(form);
  CountingDesigner outer_designer, form_designer;
  AttachDesigner(&outer, &outer_designer);
  AttachDesigner(form, &form_designer);

  NotifyDesigner(sheet);  // nothing is being designed
  form->SetState(ComponentState::kDesigning, true);
  outer.SetState(ComponentState::kDesigning, true);
  NotifyDesigner(sheet);
  EXPECT_EQ(form_designer.modified, 1);
  EXPECT_EQ(outer_designer.modified, 1);
  // With the form being read, only the outer designer is told, so its count rises to 2.
  form->SetState(ComponentState::kReading, true);  // being read: not told
  NotifyDesigner(sheet);
  EXPECT_EQ(form_designer.modified, 1);
  EXPECT_EQ(outer_designer.modified, 2);
  AttachDesigner(&outer, nullptr);
  AttachDesigner(form, nullptr);
  NotifyDesigner(sheet);
  EXPECT_EQ(outer_designer.modified, 2);
}

}  // namespace
}  // namespace zqengine
