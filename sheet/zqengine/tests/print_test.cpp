// Pagination and printing on the recording printer and canvas: the print
// rectangle and scaling, page breaks, page numbering, the printer's
// document calls, print areas and the range print that sets and restores
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "zqbase/exceptions.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

using zqbase::Rect;

namespace zqengine {
namespace {

using zqbase::RecordingCanvas;
using zqbase::RecordingPrinter;

// The texts a page shows, as "text" sets.
std::set<std::string> Texts(const std::vector<std::string>& log) {
  std::set<std::string> out;
  for (const auto& line : log) {
    if (line.rfind("DrawText \"", 0) == 0) out.insert(line.substr(10, line.find('"', 10) - 10));
  }
  return out;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = zqbase::SetPorts({&printer_, nullptr, nullptr, nullptr});
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  void TearDown() override {
    sheet_.reset();
    zqbase::SetPorts(previous_);
    ResetManagerForTesting();
  }

  // A printer at screen resolution, so printer pixels are screen pixels.
  void UseScreenResolutionPrinter(int32_t width, int32_t height) {
    printer_.SetMetrics(zqbase::PrinterMetrics{96, 96, width, height});
    GetManager().UpdatePrinterMetrics();
  }

  // cols x rows body cells of size w x h named "c,r", titles named "T..".
  TZQSheet& MakeGrid(int32_t cols, int32_t rows, int32_t w, int32_t h, int32_t title_w,
                     int32_t title_h) {
    sheet_ = std::make_unique<TZQSheet>();
    TZQSheet& s = *sheet_;
    s.SetColCount(cols);
    s.SetRowCount(rows);
    s.SetColDefWidth(w);
    s.SetRowDefHeight(h);
    s.SetLineSize(-1, sCols, title_w);
    s.SetLineSize(-1, sRows, title_h);
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < cols; ++c)
        s.SetText(c, r, std::to_string(c) + "," + std::to_string(r));
      s.SetText(-1, r, "R" + std::to_string(r));
    }
    for (int32_t c = 0; c < cols; ++c) s.SetText(c, -1, "C" + std::to_string(c));
    s.SetText(-1, -1, "corner");
    return s;
  }

  RecordingPrinter printer_;
  zqbase::Ports previous_;
  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(PrintTest, WithoutAPrinterThePageIsTheFixedOneAndSizesScaleToIt) {
  printer_.SetMetrics(std::nullopt);
  GetManager().UpdatePrinterMetrics();
  TZQSheet& s = MakeGrid(1, 1, 60, 15, 60, 15);
  EXPECT_EQ(s.PrintRect(), (Rect{0, 0, 748, 1079}));
  // 60 pixels at 625 % are 375 printer pixels; at 50 % print scale 187.
  for (auto [scale, width] : {std::pair{100, 375}, std::pair{50, 187}}) {
    s.SetPrintScale(scale);
    RecordingCanvas page(600, false);
    s.PrintPage(1, &page);
    const auto& log = page.Log();
    auto text = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("DrawText \"0,0\"", 0) == 0;
    });
    ASSERT_NE(text, log.end());
    EXPECT_NE(text->find("(0,"), std::string::npos) << *text;
    EXPECT_NE(text->find("," + std::to_string(width) + ","), std::string::npos) << *text;
    // The body sector sits right of and below the title column and row.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "OffsetOrigin " + std::to_string(width) + " " +
                            std::to_string(15 * 625 / 100 * scale / 100)),
              log.end());
  }
  // Printing to the absent printer raises the printer's error.
  try {
    s.PrintSheet();
    FAIL() << "printed without a printer";
  } catch (const zqbase::EPrinter& e) {
    EXPECT_STREQ(e.what(), "There is no default printer currently selected");
  }
}

TEST_F(PrintTest, BreaksCutBandsThatFitAndNoBandIsEmpty) {
  UseScreenResolutionPrinter(400, 300);
  TZQSheet& s = MakeGrid(10, 4, 100, 100, 50, 50);
  std::vector<int32_t> cols, rows;
  s.PageBreaks(cols, rows);
  EXPECT_EQ(cols, (std::vector<int32_t>{3, 6, 9, 10}));  // avail 350
  EXPECT_EQ(rows, (std::vector<int32_t>{2, 4}));         // avail 250
  EXPECT_EQ(s.PageCount(), 8);

  struct Case {
    std::vector<int32_t> widths;
    std::vector<int32_t> breaks;
  };
  const Case cases[] = {
      // A first line wider than the page is a band of its own, with no
      // empty page of titles before it.
      {{500, 100, 100}, {1, 3}},
      {{100, 500, 100}, {1, 2, 3}},
      // Hidden lines never make a band of their own.
      {{0, 0, 400, 0, 100}, {3, 5}},
      {{}, {0}},
  };
  for (const Case& c : cases) {
    s.SetColCount(static_cast<int32_t>(c.widths.size()));
    for (size_t i = 0; i < c.widths.size(); ++i) {
      if (c.widths[i] == 0) {
        s.SetLineVisible(static_cast<int32_t>(i), sCols, false);
      } else {
        s.SetLineSize(static_cast<int32_t>(i), sCols, c.widths[i]);
      }
    }
    s.PageBreaks(cols, rows);
    EXPECT_EQ(cols, c.breaks);
  }
}

TEST_F(PrintTest, PagesRunDownTheRowBandsFirst) {
  UseScreenResolutionPrinter(400, 300);
  TZQSheet& s = MakeGrid(10, 4, 100, 100, 50, 50);
  RecordingCanvas page(96, false);
  s.Print(3, 3, &page);  // column band 1, row band 0
  EXPECT_EQ(Texts(page.Log()), (std::set<std::string>{"3,0", "4,0", "5,0", "3,1", "4,1", "5,1",
                                                      "C3", "C4", "C5", "R0", "R1", "corner"}));
  // Sectors in order: column titles, row titles, corner, body.
  std::vector<std::string> origins;
  for (const auto& line : page.Log()) {
    if (line.rfind("OffsetOrigin", 0) == 0) origins.push_back(line);
  }
  EXPECT_EQ(origins, (std::vector<std::string>{"OffsetOrigin 50 0", "OffsetOrigin 0 50",
                                               "OffsetOrigin 0 0", "OffsetOrigin 50 50"}));
}

TEST_F(PrintTest, ThePrinterGetsOneDocumentWithANewPageBeforeEachButTheFirst) {
  UseScreenResolutionPrinter(400, 300);
  TZQSheet& s = MakeGrid(10, 4, 100, 100, 50, 50);
  s.SetTitle("月报");
  s.PrintSheet();
  std::vector<std::string> expected = {"BeginDoc 月报"};
  for (int i = 1; i < 8; ++i) expected.push_back("NewPage");
  expected.push_back("EndDoc");
  EXPECT_EQ(printer_.Log(), expected);
  ASSERT_EQ(printer_.PageCount(), 8);
  EXPECT_TRUE(Texts(printer_.Page(7).Log()).count("9,3"));  // the last page: last band of each

  // Only page 2 onto a given canvas: no printer document.
  RecordingCanvas page(96, false);
  s.Print(2, 2, &page);
  EXPECT_EQ(printer_.Log().size(), expected.size());
  EXPECT_TRUE(Texts(page.Log()).count("0,2"));
  EXPECT_FALSE(Texts(page.Log()).count("0,0"));

  try {
    s.PrintPage(1, nullptr);
    FAIL();
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Invalid TCanvas reference!");
  }
}

// A printer whose second page fails.
class FailingPrinter : public RecordingPrinter {
 public:
  void NewPage() override { throw zqbase::EPrinter("paper jam"); }
};

TEST_F(PrintTest, APrinterErrorStillEndsTheDocument) {
  FailingPrinter failing;
  zqbase::SetPorts({&failing, nullptr, nullptr, nullptr});
  GetManager().UpdatePrinterMetrics();
  TZQSheet& s = MakeGrid(40, 4, 60, 15, 60, 15);
  ASSERT_GT(s.PageCount(), 1);
  EXPECT_THROW(s.PrintSheet(), zqbase::EPrinter);
  EXPECT_EQ(failing.Log(), (std::vector<std::string>{"BeginDoc ", "EndDoc"}));
  EXPECT_FALSE(failing.Printing());
}

TEST_F(PrintTest, ABodyRangePrintsItsCellsWithTheChosenTitlesAndRestoresTheSettings) {
  UseScreenResolutionPrinter(1000, 1000);
  TZQSheet& s = MakeGrid(6, 10, 50, 20, 40, 20);
  s.SetTitle("sheet");
  s.SetPrintScale(80);
  s.SetPrintTitles(AxisBit(sCols));
  const TZQSheet::PrintState before = s.SavePrintState();

  TZQSectionRange range(s.Section(sClient), {2, 0, 4, 10});
  PrintRange(range, "range", AxisBit(sRows));
  ASSERT_EQ(printer_.PageCount(), 1);
  EXPECT_EQ(printer_.Log().front(), "BeginDoc range");
  std::set<std::string> expected = {"C2", "C3"};  // the title rows, not the title columns
  for (int r = 0; r < 10; ++r) {
    expected.insert("2," + std::to_string(r));
    expected.insert("3," + std::to_string(r));
  }
  EXPECT_EQ(Texts(printer_.Page(0).Log()), expected);

  const auto same = [&](const TZQSheet::PrintState& now) {
    EXPECT_EQ(now.area, before.area);
    EXPECT_EQ(now.titles, before.titles);
    EXPECT_EQ(now.mode, before.mode);
    EXPECT_EQ(now.scale, before.scale);
    EXPECT_EQ(now.title, before.title);
  };
  same(s.SavePrintState());
  // Also when printing raises.
  printer_.SetMetrics(std::nullopt);
  EXPECT_THROW(PrintRange(range, "again", kBothAxes), zqbase::EPrinter);
  same(s.SavePrintState());
}

TEST_F(PrintTest, ARangeOfATitleSectorPrintsThoseTitleLines) {
  UseScreenResolutionPrinter(1000, 1000);
  TZQSheet& s = MakeGrid(6, 4, 50, 20, 40, 20);
  // Columns 1 and 2 of the column titles (sector coordinates: row 0).
  TZQSectionRange titles(s.Section(sCols), {1, 0, 3, 1});
  PrintRange(titles, "titles", kBothAxes);
  ASSERT_EQ(printer_.PageCount(), 1);
  EXPECT_EQ(Texts(printer_.Page(0).Log()), (std::set<std::string>{"C1", "C2"}));
}

TEST_F(PrintTest, PrintSettingsTellTheUsersOnce) {
  struct Breaks : IZQSheetUser {
    int count = 0;
    void PageBreaksChanged() override { ++count; }
  } user;
  sheet_ = std::make_unique<TZQSheet>();
  sheet_->AddUser(&user);
  for (bool grid : {false, true}) {
    sheet_->SetPrintGridLines(grid);
    user.count = 0;
    sheet_->SetPrintHidden(!sheet_->PrintHidden());
    EXPECT_EQ(user.count, 1);
    sheet_->SetPrintHidden(sheet_->PrintHidden());
    EXPECT_EQ(user.count, 1);
  }
  sheet_->RemoveUser(&user);
}

}  // namespace
}  // namespace zqengine
