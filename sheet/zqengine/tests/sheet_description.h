// A sheet described one fact a line, for comparing two sheets: what a saved
// and reloaded sheet must hold again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zqengine/cells.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

namespace zqengine::testing_sheet {

// What a sheet holds, one fact a line, in an order that does not depend on
// how it was made: document settings, counts and every line's size and
// visibility, the base styles, and per sector every cell (class, value,
// owned groups, hint, style, format, font), every stored attribute entry
// and every merged area. A sector without lines one way is left out: it
// keeps its cells until its lines come, but the file has no place for them.
inline std::vector<std::string> Describe(TZQSheet& sheet) {
  std::vector<std::string> out;
  auto add = [&out](const std::ostringstream& line) { out.push_back(line.str()); };
  {
    std::ostringstream s;
    s << "document " << sheet.Author() << "|" << sheet.Title() << "|" << sheet.ReadOnly() << "|"
      << int{sheet.PrintMode()} << "|" << sheet.PrintScale() << "|" << int{sheet.PrintTitles()}
      << "|" << sheet.PrintGridLines() << "|" << sheet.PrintHidden() << "|"
      << (sheet.Styler() != nullptr ? sheet.Styler()->Name() : "-");
    for (int side = 0; side < 4; ++side) s << "|" << sheet.PrintMargin(side);
    add(s);
  }
  for (TZQAxis axis : {sCols, sRows}) {
    std::ostringstream s;
    s << "axis " << int{axis} << " titles " << sheet.TitleCount(axis) << " lines "
      << sheet.Count(axis) << " default " << sheet.DefSize(axis) << " max " << sheet.MaxSize(axis);
    add(s);
    // Runs of lines alike are one fact: a count may be a million lines.
    const int32_t end = sheet.Count(axis);
    for (int32_t line = -sheet.TitleCount(axis); line < end;) {
      const int32_t size = sheet.GetLineSize(line, axis);
      const bool shown = sheet.IsLineVisible(line, axis);
      int32_t last = line;
      while (last + 1 < end && last + 1 != 0 && sheet.GetLineSize(last + 1, axis) == size &&
             sheet.IsLineVisible(last + 1, axis) == shown) {
        ++last;
      }
      std::ostringstream l;
      l << "lines " << int{axis} << " " << line << ".." << last << " size " << size
        << (shown ? " shown" : " hidden");
      add(l);
      line = last + 1;
    }
  }
  auto describe_style = [&](const char* what, const TZQBaseStyle& style) {
    std::ostringstream s;
    s << what;
    for (int w = 0; w < kWordCount; ++w) s << " " << style.Words()[w];
    s << " error " << style.ErrorColor() << " lines " << style.LinesColor();
    add(s);
  };
  describe_style("client base", sheet.BaseClientStyle());
  describe_style("title base", sheet.BaseTitleStyle());
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
    TZQSection& section = sheet.Section(kind);
    if (section.SectorBounds().IsEmpty()) continue;
    section.ForEach([&](int32_t y, SListSlot slot) {
      reinterpret_cast<TZQRow*>(slot)->ForEach([&](int32_t x, SListSlot item) {
        auto* cell = reinterpret_cast<TZQCell*>(item);
        std::ostringstream s;
        s << "cell " << int{kind} << " " << x << "," << y << " " << cell->ClassType().name
          << " props " << cell->Props() << " value [";
        if (auto* formula = dynamic_cast<TZQCFormula*>(cell)) {
          s << formula->AsString() << "|" << formula->AsFloat();
        } else if (auto* picture = dynamic_cast<TZQCPicture*>(cell)) {
          s << picture->Picture().GraphicClass() << "|" << picture->Picture().Data().size();
        } else if (auto* strings = dynamic_cast<TZQCStrings*>(cell)) {
          for (int i = 0; i < strings->Lines().Count(); ++i) s << strings->Lines()[i] << ";";
          s << "|" << strings->ItemIndex();
        } else {
          s << cell->AsString();
        }
        const auto* style = dynamic_cast<const TZQStyle*>(cell->GetBasedOn());
        s << "] hint [" << cell->GetHint() << "] style [" << (style ? style->Alias() : "-")
          << "] format [" << cell->Format() << "] editor " << cell->Editor();
        if (cell->Owns(prFont)) {
          const TZQFont& font = cell->Font();
          s << " font " << font.Name() << "|" << font.Height() << "|" << font.Color() << "|"
            << font.Style() << "|" << font.Charset();
        }
        add(s);
        return 0;
      });
      return 0;
    });
    for (int t = 0; t < kAttrTableCount; ++t) {
      section.Attr(t).ForEach([&](int32_t outer, SListSlot slot) {
        auto* list = reinterpret_cast<TSList*>(slot);
        if (list->IsEmpty()) return 0;  // an empty row list is not stored
        if (t >= 2) {
          std::ostringstream s;
          s << "default " << int{kind} << " " << t << " " << outer << " "
            << static_cast<TDefSList*>(list)->Default();
          add(s);
        }
        list->ForEach([&](int32_t inner, SListSlot raw) {
          std::ostringstream s;
          s << "attr " << int{kind} << " " << t << " " << outer << "," << inner << " " << raw;
          add(s);
          return 0;
        });
        return 0;
      });
    }
    std::vector<std::string> areas;
    for (const auto& area : section.Unions()) {
      std::ostringstream s;
      s << "area " << int{kind} << " " << zqbase::ToString(area->rect)
        << (area->cell != nullptr ? " anchored" : "");
      areas.push_back(s.str());
    }
    std::sort(areas.begin(), areas.end());
    out.insert(out.end(), areas.begin(), areas.end());
  }
  return out;
}

// The first difference between two descriptions, or empty.
inline std::string FirstDifference(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return "line " + std::to_string(i) + ":\n  " + a[i] + "\n  " + b[i];
  }
  if (a.size() != b.size()) {
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", next: " + (a.size() > n ? a[n] : b[n]);
  }
  return {};
}

}  // namespace zqengine::testing_sheet
