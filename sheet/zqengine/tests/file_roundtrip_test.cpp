// Every sheet the engine holds saves and reads back equal. Random sequences
// of edits made through the public interface (lines inserted and deleted at
// the top, in the middle, at the end and past the last used line; counts,
// title counts included, lowered and raised; sizes, hidden lines, colours,
// lines and the other attributes; cells of every class inside and outside
// the counts, and where a sector has no lines one way; merged areas; named
// and base styles), and every few edits the sheet is saved, read into a new
// sheet and into itself, compared cell by cell, size by size, and saved
// again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rich_sheet.h"
#include "sheet_description.h"
#include "testing/gbk.h"
#include "zqbase/stream.h"
#include "zqengine/errors.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {
namespace {

using testing_sheet::Describe;
using testing_sheet::FirstDifference;

constexpr std::array<TZQSector, 4> kSectors = {sCols, sRows, sTitle, sClient};

std::string Save(TZQSheet& sheet) {
  zqbase::MemoryStream out;
  sheet.SaveToStream(out);
  return out.Bytes();
}

void Load(TZQSheet& sheet, const std::string& bytes) {
  zqbase::MemoryStream in(bytes);
  sheet.LoadFromStream(in);
}

// Random edits of one sheet through its public interface.
class Editor {
 public:
  Editor(TZQSheet& sheet, TZQStyler& styler, uint32_t seed)
      : sheet_(sheet), styler_(styler), random_(seed) {}

  // One edit; its description is kept with the last few for a report.
  void Step() {
    std::ostringstream what;
    const int kind = Pick(0, 99);
    try {
      if (kind < 8) {
        ChangeCount(what);
      } else if (kind < 18) {
        InsertOrDelete(what);
      } else if (kind < 26) {
        Resize(what);
      } else if (kind < 32) {
        HideOrShow(what);
      } else if (kind < 50) {
        PutValue(what);
      } else if (kind < 64) {
        FormatCell(what);
      } else if (kind < 74) {
        FormatRange(what);
      } else if (kind < 82) {
        MergeOrSplit(what);
      } else if (kind < 88) {
        ClearSome(what);
      } else if (kind < 94) {
        ChangeStyles(what);
      } else {
        ChangeDocument(what);
      }
    } catch (const EZQGridError& e) {
      // An edit the sheet refuses changes nothing worth comparing; it is
      // only noted.
      what << " refused: " << e.what();
      ++refused_;
    }
    log_.push_back(what.str());
    if (log_.size() > 40) log_.pop_front();
  }

  std::string Log() const {
    std::string text;
    for (const std::string& line : log_) text += "  " + line + "\n";
    return text;
  }
  int Refused() const { return refused_; }

 private:
  int32_t Pick(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random_);
  }
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  template <typename T, size_t N>
  const T& OneOf(const std::array<T, N>& items) {
    return items[static_cast<size_t>(Pick(0, static_cast<int32_t>(N) - 1))];
  }

  // A count: mostly small, sometimes 0, sometimes large enough to leave
  // entries sections away from the rest.
  int32_t NewCount(bool titles) {
    const int roll = Pick(0, 99);
    if (roll < 6) return 0;
    if (roll < 20) return Pick(30, 70);
    return titles ? Pick(1, 4) : Pick(1, 20);
  }

  // The sectors that have lines both ways: only they are stored, so only
  // they are edited (a sector with no lines one way is not part of the file).
  std::vector<TZQSector> LiveSectors() const {
    std::vector<TZQSector> live;
    for (TZQSector kind : kSectors) {
      if (!sheet_.Section(kind).SectorBounds().IsEmpty()) live.push_back(kind);
    }
    return live;
  }

  // A position of a live sector in its own coordinates: mostly inside the
  // sector, sometimes beyond its counts (a sheet holds cells there).
  bool SectorPoint(TZQSector& kind, Point& p) {
    const std::vector<TZQSector> live = LiveSectors();
    if (live.empty()) return false;
    kind = live[static_cast<size_t>(Pick(0, static_cast<int32_t>(live.size()) - 1))];
    const Rect bounds = sheet_.Section(kind).SectorBounds();
    const bool outside = Chance(15);
    // Title lines are negative sheet coordinates: a title sector holds no
    // position past its title count, so only the body axes go beyond.
    const bool body_cols = kind == sCols || kind == sClient;
    const bool body_rows = kind == sRows || kind == sClient;
    p.x = Pick(0, bounds.right - 1 + (outside && body_cols ? 12 : 0));
    p.y = Pick(0, bounds.bottom - 1 + (outside && body_rows ? 12 : 0));
    return true;
  }

  Rect SectorRect(TZQSector& kind) {
    Point a;
    if (!SectorPoint(kind, a)) return {};
    const Rect bounds = sheet_.Section(kind).SectorBounds();
    Rect r{a.x, a.y, a.x + Pick(1, 4), a.y + Pick(1, 4)};
    if (Chance(10)) r.right = std::max(r.right, bounds.right + Pick(0, 3));
    // A title sector's rows or columns stop at its title count.
    if (kind == sRows || kind == sTitle) r.right = std::min(r.right, bounds.right);
    if (kind == sCols || kind == sTitle) r.bottom = std::min(r.bottom, bounds.bottom);
    return r;
  }

  TZQCell* AnyCell(std::ostringstream& what) {
    TZQSector kind;
    Point p;
    if (!SectorPoint(kind, p)) return nullptr;
    what << " cell " << int{kind} << " " << p.x << "," << p.y;
    return sheet_.Section(kind).GetOrCreateCell(p);
  }

  zqbase::TColor AColour() {
    static constexpr std::array<zqbase::TColor, 7> kColours = {
        zqbase::clRed, zqbase::clBlue,   zqbase::clBlack, zqbase::clNone,
        0x00123456,    zqbase::clYellow, zqbase::clWhite};
    return OneOf(kColours);
  }

  void ChangeCount(std::ostringstream& what) {
    const TZQAxis axis = Chance(50) ? sCols : sRows;
    const bool titles = Chance(35);
    const int32_t n = NewCount(titles);
    what << "count axis " << int{axis} << (titles ? " titles " : " lines ") << n;
    if (titles) {
      sheet_.SetTitleCount(axis, n);
    } else {
      sheet_.SetCount(axis, n);
    }
  }

  void InsertOrDelete(std::ostringstream& what) {
    const TZQAxis axis = Chance(50) ? sCols : sRows;
    const int32_t titles = sheet_.TitleCount(axis);
    const int32_t lines = sheet_.Count(axis);
    int32_t at = 0;
    switch (Pick(0, 6)) {
      case 0:
        at = -titles;  // the top of the titles
        break;
      case 1:
        at = titles > 0 ? Pick(-titles, -1) : 0;
        break;
      case 2:
        at = 0;
        break;
      case 3:
        at = Pick(0, std::max(lines - 1, 0));
        break;
      case 4:
        at = lines;  // the end
        break;
      case 5:
        at = lines + Pick(1, 20);  // past the last used line
        break;
      default:
        at = -titles - Pick(1, 5);
        break;
    }
    int32_t count = Pick(1, Chance(20) ? 20 : 4);
    if (Chance(50)) count = -count;
    what << "insert axis " << int{axis} << " at " << at << " count " << count;
    sheet_.InsertLines(axis, at, count);
  }

  int32_t ALine(TZQAxis axis) { return Pick(-sheet_.TitleCount(axis), sheet_.Count(axis) + 2); }

  void Resize(std::ostringstream& what) {
    const TZQAxis axis = Chance(50) ? sCols : sRows;
    const int roll = Pick(0, 99);
    if (roll < 5) {
      const int32_t size = Pick(5, 80);
      what << "default size axis " << int{axis} << " " << size;
      sheet_.SetDefSize(axis, size);
      return;
    }
    if (roll < 10) {
      const int32_t max = Chance(50) ? 0 : Pick(20, 120);
      what << "max size axis " << int{axis} << " " << max;
      sheet_.SetMaxSize(axis, max);
      return;
    }
    const int32_t line = ALine(axis);
    const int32_t size = Chance(15) ? sheet_.DefSize(axis) : Pick(1, 150);
    what << "size axis " << int{axis} << " line " << line << " " << size;
    if (Chance(50)) {
      sheet_.SetLineSize(line, axis, size);
    } else {
      sheet_.SetSize(line, axis, size);
    }
  }

  void HideOrShow(std::ostringstream& what) {
    const TZQAxis axis = Chance(50) ? sCols : sRows;
    const int32_t line = ALine(axis);
    const bool shown = Chance(40);
    what << (shown ? "show" : "hide") << " axis " << int{axis} << " line " << line;
    sheet_.SetLineVisible(line, axis, shown);
  }

  // Text through the sheet's own interface, in sheet coordinates: inside
  // the counts, beyond them (also where a sector has no lines one way yet,
  // which keeps the cell until they come), and now and then left of the
  // title columns or above the title rows, which the sheet refuses.
  void PutSheetText(std::ostringstream& what) {
    const int32_t column = Pick(-sheet_.TitleCols() - 1, sheet_.ColCount() + 6);
    const int32_t row = Pick(-sheet_.TitleRows() - 1, sheet_.RowCount() + 6);
    what << "text at " << column << "," << row;
    try {
      sheet_.SetText(column, row, Chance(50) ? "sheet" : "表");
    } catch (const EZQGridError&) {
      throw;  // refused by the sheet
    } catch (const zqbase::Exception& e) {
      // A cell there of a class that takes no such text (a number, a date).
      what << " not taken: " << e.what();
    }
  }

  void PutValue(std::ostringstream& what) {
    if (Chance(20)) {
      PutSheetText(what);
      return;
    }
    TZQSector kind;
    Point p;
    if (!SectorPoint(kind, p)) return;
    static const std::array<TZQClass, 11> kClasses = {
        &TZQCString::StaticClass(),   &TZQCStrings::StaticClass(), &TZQCUrl::StaticClass(),
        &TZQCInteger::StaticClass(),  &TZQCDouble::StaticClass(),  &TZQCCurrency::StaticClass(),
        &TZQCDateTime::StaticClass(), &TZQCBoolean::StaticClass(), &TZQCGroup::StaticClass(),
        &TZQCPicture::StaticClass(),  &TZQCFormula::StaticClass()};
    const TZQClass cell_class = OneOf(kClasses);
    what << "value " << cell_class->name << " in " << int{kind} << " " << p.x << "," << p.y;
    TZQCell* cell = sheet_.Section(kind).CellWithClass(p, cell_class);
    static const std::array<std::string, 6> kTexts = {
        "", "text", "数值 四字节𠀀", "12.5", std::string(300, 'x'), "a\r\nb"};
    if (auto* formula = dynamic_cast<TZQCFormula*>(cell)) {
      // Not "=" alone: the empty formula a user starts with is stored as no
      // formula (the record has nothing else to tell it by).
      static const std::array<std::string, 4> kFormulas = {"=1+2", "=A1*2", "=B2+C3", "=1/0"};
      formula->SetAsString(OneOf(kFormulas));
    } else if (auto* strings = dynamic_cast<TZQCStrings*>(cell)) {
      // One line each: a line break inside a line would make two.
      static const std::array<std::string, 4> kLines = {"", "一", "two", "数值 四字节𠀀"};
      strings->Lines().Add(OneOf(kLines));
      strings->SetAsInteger(Pick(0, strings->Lines().Count()));
    } else if (auto* picture = dynamic_cast<TZQCPicture*>(cell)) {
      picture->Picture().SetGraphic("TBitmap",
                                    testing_sheet::BitmapData(testing_sheet::TinyBitmap()));
    } else if (dynamic_cast<TZQCInteger*>(cell) != nullptr) {
      cell->SetAsInteger(Pick(-100000, 100000));
    } else if (dynamic_cast<TZQCCurrency*>(cell) != nullptr) {
      cell->SetAsCurrency(zqbase::Currency{int64_t{Pick(-1000000, 1000000)} * 37});
    } else if (dynamic_cast<TZQCDouble*>(cell) != nullptr) {
      cell->SetAsFloat(Pick(-100000, 100000) / 64.0);
    } else if (dynamic_cast<TZQCDateTime*>(cell) != nullptr) {
      cell->SetAsDateTime(Pick(0, 50000) + Pick(0, 23) / 24.0);
    } else if (dynamic_cast<TZQCGroup*>(cell) != nullptr) {
      // Expanded only: a collapsed group hides its lines again when it is
      // read, whatever the lines were when it was saved.
      cell->SetAsBoolean(false);
    } else if (dynamic_cast<TZQCBoolean*>(cell) != nullptr) {
      cell->SetAsBoolean(Chance(50));
    } else {
      cell->SetAsString(OneOf(kTexts));
    }
  }

  void FormatCell(std::ostringstream& what) {
    what << "format";
    TZQCell* cell = AnyCell(what);
    if (cell == nullptr) return;
    switch (Pick(0, 11)) {
      case 0:
        what << " colour";
        cell->SetColor(AColour());
        break;
      case 1:
        what << " frame";
        cell->SetFrame(static_cast<TZQFrame>(Pick(0, 6)));
        break;
      case 2:
        what << " styles";
        cell->SetStyles(static_cast<TZQCellStyles>(Pick(0, 63)));
        break;
      case 3:
        what << " layout";
        cell->SetHorzAlign(static_cast<TZQHorzAlign>(Pick(0, 2)));
        cell->SetVertAlign(static_cast<TZQVertAlign>(Pick(0, 2)));
        cell->SetIndent(Pick(0, 9));
        cell->SetWrapMode(static_cast<TZQWrapMode>(Pick(0, 2)));
        break;
      case 4:
      case 5:
        what << " line";
        cell->SetLine(static_cast<TZQSide>(Pick(0, 5)),
                      {Chance(20) ? 0 : Pick(1, 3), AColour() & 0xFFFFFF});
        break;
      case 6:
        what << " font";
        cell->Font().SetName(Chance(50) ? "宋体" : "Courier New");
        cell->Font().SetSize(Pick(6, 30));
        cell->Font().SetColor(AColour() & 0xFFFFFF);
        cell->Font().SetStyle(Pick(0, 15));
        break;
      case 7:
        what << " format";
        cell->SetFormat(Chance(50) ? "0.00" : "#,##0|s");
        break;
      case 8:
        what << " hint";
        cell->SetHint(Chance(30) ? "" : "提示 hint");
        break;
      case 9: {
        TZQStyle* style = Chance(30) ? nullptr : styler_.Style(Pick(0, styler_.StyleCount() - 1));
        what << " based on " << (style != nullptr ? style->Alias() : "none");
        cell->SetBasedOn(style);
        break;
      }
      case 10:
        what << " editor";
        cell->SetEditor(Pick(0, 3));
        break;
      default:
        what << " sides";
        cell->SetSides(static_cast<TZQSides>(Pick(0, 15)));
        break;
    }
  }

  void FormatRange(std::ostringstream& what) {
    TZQSector kind;
    const Rect r = SectorRect(kind);
    if (r.IsEmpty()) return;
    what << "range " << int{kind} << " " << zqbase::ToString(r);
    TZQSectionRange range(sheet_.Section(kind), r);
    switch (Pick(0, 5)) {
      case 0:
        what << " colour";
        range.SetColor(AColour());
        break;
      case 1:
        what << " frame";
        range.SetFrame(static_cast<TZQFrame>(Pick(0, 6)));
        break;
      case 2:
      case 3:
        what << " line";
        range.SetLine(static_cast<TZQSide>(Pick(0, 7)),
                      {Chance(20) ? 0 : Pick(1, 3), AColour() & 0xFFFFFF});
        break;
      case 4:
        what << " align";
        range.SetHorzAlign(static_cast<TZQHorzAlign>(Pick(0, 2)));
        break;
      default:
        what << " styles";
        range.SetStyles(static_cast<TZQCellStyles>(Pick(0, 63)));
        break;
    }
  }

  void MergeOrSplit(std::ostringstream& what) {
    TZQSector kind;
    const Rect r = SectorRect(kind);
    if (r.IsEmpty()) return;
    TZQSection& section = sheet_.Section(kind);
    switch (Pick(0, 3)) {
      case 0:
      case 1:
        what << "merge " << int{kind} << " " << zqbase::ToString(r);
        section.Merge(r);
        break;
      case 2:
        what << "split " << int{kind} << " " << zqbase::ToString(r);
        section.RemoveUnions(r);
        break;
      default: {
        what << "cell rect " << int{kind} << " " << zqbase::ToString(r);
        section.GetOrCreateCell({r.left, r.top})->SetRect(r);
        break;
      }
    }
  }

  void ClearSome(std::ostringstream& what) {
    TZQSector kind;
    const Rect r = SectorRect(kind);
    if (r.IsEmpty()) return;
    if (Chance(25)) {
      // A copy of another cell (or of none) in its place.
      TZQSector from_kind;
      Point from;
      if (!SectorPoint(from_kind, from)) return;
      TZQCell* source = sheet_.Section(from_kind).GetCell(from);
      what << "assign " << int{kind} << " " << r.left << "," << r.top << " from " << int{from_kind}
           << " " << from.x << "," << from.y << (source ? "" : " (none)");
      if (source != sheet_.Section(kind).GetCell({r.left, r.top}))
        sheet_.Section(kind).AssignCell({r.left, r.top}, source);
      return;
    }
    what << "clear " << int{kind} << " " << zqbase::ToString(r);
    if (Chance(50)) {
      sheet_.Section(kind).ClearCells(r);
    } else {
      TZQSectionRange(sheet_.Section(kind), r).Clear(static_cast<uint32_t>(Pick(1, 7)));
    }
  }

  void ChangeStyles(std::ostringstream& what) {
    switch (Pick(0, 6)) {
      case 5: {
        // Without a styler the cells keep their formatting and lose their
        // named styles; back with it, they are styled anew.
        TZQStyler* next = sheet_.Styler() != nullptr && Chance(30) ? nullptr : &styler_;
        what << "styler " << (next != nullptr ? "on" : "off");
        sheet_.SetStyler(next);
        return;
      }
      case 6: {
        TZQBaseStyle& base = Chance(50) ? sheet_.BaseClientStyle() : sheet_.BaseTitleStyle();
        what << "base layout and font " << base.IsClient();
        base.SetHorzAlign(static_cast<TZQHorzAlign>(Pick(0, 2)));
        base.SetWrapMode(static_cast<TZQWrapMode>(Pick(0, 2)));
        base.Font().SetSize(Pick(6, 20));
        return;
      }
      default:
        break;
    }
    switch (Pick(0, 4)) {
      case 0: {
        TZQStyle* style = styler_.Style(Pick(0, styler_.StyleCount() - 1));
        what << "style " << style->Alias() << " colour";
        style->SetColor(AColour());
        break;
      }
      case 1: {
        TZQStyle* style = styler_.Style(Pick(0, styler_.StyleCount() - 1));
        what << "style " << style->Alias() << " align";
        style->SetHorzAlign(static_cast<TZQHorzAlign>(Pick(0, 2)));
        break;
      }
      case 2: {
        TZQBaseStyle& base = Chance(50) ? sheet_.BaseClientStyle() : sheet_.BaseTitleStyle();
        what << "base colour " << base.IsClient();
        base.SetColor(AColour());
        break;
      }
      case 3: {
        TZQBaseStyle& base = Chance(50) ? sheet_.BaseClientStyle() : sheet_.BaseTitleStyle();
        what << "base frame and styles " << base.IsClient();
        base.SetFrame(static_cast<TZQFrame>(Pick(0, 6)));
        base.SetStyles(static_cast<TZQCellStyles>(Pick(0, 3)));
        break;
      }
      default:
        what << "base error and lines colours";
        sheet_.BaseClientStyle().SetErrorColor(AColour() & 0xFFFFFF);
        sheet_.BaseClientStyle().SetLinesColor(AColour() & 0xFFFFFF);
        break;
    }
  }

  void ChangeDocument(std::ostringstream& what) {
    what << "document";
    sheet_.SetAuthor(Chance(50) ? "作者" : "");
    sheet_.SetTitle(Chance(50) ? "Title" : "");
    sheet_.SetPrintScale(Pick(25, 500));
    sheet_.SetPrintMargin(Pick(0, 3), Pick(0, 40));
    sheet_.SetPrintGridLines(Chance(50));
    sheet_.SetPrintHidden(Chance(50));
    sheet_.SetPrintTitles(static_cast<TZQAxes>(Pick(0, 3)));
  }

  TZQSheet& sheet_;
  TZQStyler& styler_;
  std::mt19937 random_;
  std::deque<std::string> log_;
  int refused_ = 0;
};

// Where two saved streams first differ, with the bytes around, or empty.
std::string FirstByteDifference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t at = 0;
  while (at < n && a[at] == b[at]) ++at;
  if (at == n && a.size() == b.size()) return {};
  const size_t from = at > 24 ? at - 24 : 0;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at " + std::to_string(at) + ":\n  " +
         testing_support::Hex(a.substr(from, 64)) + "\n  " +
         testing_support::Hex(b.substr(from, 64));
}

class FileRoundTripTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  void TearDown() override { ResetManagerForTesting(); }
};

TEST_P(FileRoundTripTest, EverySheetMadeSavesAndReadsBackEqual) {
  constexpr int kSteps = 3000;
  constexpr int kStepsBetweenChecks = 20;
  TZQStyler styler;
  styler.SetName("RoundTripStyler");
  styler.AddStyle("Money")->SetColor(zqbase::clYellow);
  styler.AddStyle("Note")->SetFrame(frDeepDown);
  styler.AddStyle("Head")->SetHorzAlign(haCenter);
  TZQSheet sheet;
  sheet.SetStyler(&styler);
  Editor editor(sheet, styler, GetParam());
  int checks = 0;
  for (int step = 1; step <= kSteps; ++step) {
    editor.Step();
    if (step % kStepsBetweenChecks != 0 && step != kSteps) continue;
    ++checks;
    const std::string at = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step) +
                           ", the last edits:\n" + editor.Log();
    const std::vector<std::string> held = Describe(sheet);
    const std::string saved = Save(sheet);

    TZQSheet fresh;
    try {
      Load(fresh, saved);
    } catch (const std::exception& e) {
      FAIL() << "a new sheet refused what was saved (" << e.what() << "), " << at;
    }
    ASSERT_EQ(FirstDifference(held, Describe(fresh)), "") << "read into a new sheet, " << at;
    ASSERT_EQ(FirstByteDifference(Save(fresh), saved), "")
        << "saved again from a new sheet, " << at;

    try {
      Load(sheet, saved);
    } catch (const std::exception& e) {
      FAIL() << "the sheet refused what it saved (" << e.what() << "), " << at;
    }
    ASSERT_EQ(FirstDifference(held, Describe(sheet)), "") << "read into the same sheet, " << at;
    ASSERT_EQ(FirstByteDifference(Save(sheet), saved), "")
        << "saved again from the same sheet, " << at;
  }
  EXPECT_EQ(checks, kSteps / kStepsBetweenChecks);
  // The edits reach the sheet: most are taken.
  EXPECT_LT(editor.Refused(), kSteps / 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FileRoundTripTest, ::testing::Range(1u, 7u));

}  // namespace
}  // namespace zqengine
