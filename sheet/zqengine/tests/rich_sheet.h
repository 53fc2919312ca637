// A sheet holding a bit of everything a sheet file can carry, for the file,
// corruption and clipboard tests.
#pragma once

#include <string>

#include "zqengine/range.h"
#include "zqengine/sheet.h"

namespace zqengine::testing_sheet {

// A 2 x 2, 24-bit bitmap file.
inline std::string TinyBitmap() {
  std::string bmp = "BM";
  auto le = [&bmp](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(70, 4);
  le(0, 4);
  le(54, 4);
  le(40, 4);
  le(2, 4);
  le(2, 4);
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(16, 4);
  le(2835, 4);
  le(2835, 4);
  le(0, 4);
  le(0, 4);
  bmp += std::string(16, '\x7F');
  return bmp;
}

// The data of a "TBitmap" graphic: its byte count, then the file.
inline std::string BitmapData(const std::string& bmp) {
  std::string data;
  const auto n = static_cast<uint32_t>(bmp.size());
  for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
  return data + bmp;
}

template <typename T>
T& Put(TZQSheet& sheet, int32_t col, int32_t row) {
  TZQSection& section = sheet.Section(sheet.SectorOf(col, row));
  return *static_cast<T*>(section.CellWithClass(sheet.ToLocal(col, row), &T::StaticClass()));
}

// Fills `sheet` (which should have `styler`, with a style "Money" and one
// "Note") with every cell class, lines, colours, merged areas, hints, sizes,
// hidden lines, print settings and a background.
inline void FillRichSheet(TZQSheet& sheet, TZQStyler& styler) {
  TZQStyle* money = styler.AddStyle("Money");
  money->SetColor(zqbase::clYellow);
  money->SetHorzAlign(haRight);
  styler.AddStyle("Note")->SetFrame(frDeepDown);
  sheet.SetStyler(&styler);
  sheet.SetColCount(8);
  sheet.SetRowCount(9);
  sheet.SetTitleCols(1);
  sheet.SetTitleRows(2);
  sheet.SetAuthor("作者 四字节𠀀");
  sheet.SetTitle("行高 GBK");
  for (int side = 0; side < 4; ++side) sheet.SetPrintMargin(side, 10 + side);
  sheet.SetPrintScale(150);
  sheet.SetPrintTitles(AxisBit(sCols));
  sheet.SetPrintGridLines(true);
  sheet.SetPrintHidden(true);
  sheet.SetReadOnly(true);
  sheet.Background().SetGraphic("TBitmap", BitmapData(TinyBitmap()));

  auto& text = Put<TZQCString>(sheet, 0, 0);
  text.SetAsString("12345");
  text.SetFormat("!999-99;0;_");
  auto& lines = Put<TZQCStrings>(sheet, 1, 0);
  lines.Lines().Add("一");
  lines.Lines().Add("two");
  lines.SetAsInteger(1);
  Put<TZQCInteger>(sheet, 2, 0).SetAsInteger(-70000);
  auto& dbl = Put<TZQCDouble>(sheet, 3, 0);
  dbl.SetAsFloat(0.125);
  dbl.SetFormat("0.00%|s");
  auto& cur = Put<TZQCCurrency>(sheet, 4, 0);
  cur.SetAsCurrency(zqbase::Currency{123456789});
  cur.SetBasedOn(money);
  auto& date = Put<TZQCDateTime>(sheet, 5, 0);
  date.SetFormat("DD/MM/YYYY|c");
  Put<TZQCDateTime>(sheet, 6, 0).SetAsDateTime(45292.75);
  auto& yes = Put<TZQCBoolean>(sheet, 0, 1);
  yes.SetFormat("Yes;No");
  yes.SetAsBoolean(true);
  Put<TZQCBoolean>(sheet, 1, 1).SetAsBoolean(true);  // a check box
  Put<TZQCUrl>(sheet, 2, 1).SetAsString("https://example.com/行");
  Put<TZQCPicture>(sheet, 3, 1).Picture().SetGraphic("TBitmap", BitmapData(TinyBitmap()));
  auto& formula = Put<TZQCFormula>(sheet, 4, 1);
  formula.SetAsString("=1/0");
  formula.Calculate();
  auto& custom = Put<TZQCDouble>(sheet, 5, 1);
  custom.SetFormat("#,##0.000 \"units\"");
  custom.SetAsFloat(1234567.891);
  // A group at the bottom governing nothing but itself, collapsed.
  Put<TZQCGroup>(sheet, 7, 8).SetAsBoolean(true);

  // Title cells.
  Put<TZQCString>(sheet, 0, -1).SetAsString("Col A");
  Put<TZQCString>(sheet, -1, 0).SetAsString("Row 1");
  Put<TZQCString>(sheet, -1, -2).SetAsString("corner");

  // Lines of every side and thickness, colours including black, frames, styles.
  TZQSection& body = sheet.Section(sClient);
  TZQSectionRange block(body, {1, 3, 4, 6});
  block.SetLine(sLeft, {1, zqbase::clRed});
  block.SetLine(sTop, {2, zqbase::clBlue});
  block.SetLine(sRight, {3, zqbase::clBlack});
  block.SetLine(sBottom, {1, zqbase::clGreen});
  block.SetLine(sHInside, {1, zqbase::clGray});
  block.SetLine(sVInside, {2, zqbase::clGray});
  // The hint first: a cell whose hint comes from outside (csExtHint) takes none.
  sheet.GetCell(5, 3)->SetHint("提示 with ext hint");
  TZQSectionRange diagonal(body, {5, 3, 6, 4});
  diagonal.SetLine(sBias1, {3, zqbase::clNavy});
  diagonal.SetLine(sBias2, {1, zqbase::clMaroon});
  diagonal.SetColor(zqbase::clBlack);
  diagonal.SetFrame(frBevelUp);
  diagonal.SetStyles(CellStyleBit(csReadOnly) | CellStyleBit(csExtHint));
  sheet.GetCell(0, 2)->SetHint("plain hint");
  sheet.GetCell(0, 2)->SetBasedOn(styler.FindStyle("Note"));

  // Merged areas: one with an anchor cell, one without.
  body.Merge({0, 6, 2, 7});
  sheet.SetText(0, 6, "merged");
  body.Merge({3, 7, 5, 8});

  // Explicit sizes and hidden lines in titles and body.
  sheet.SetSize(2, sCols, 90);
  sheet.SetSize(4, sRows, 40);
  sheet.SetSize(-1, sCols, 30);
  sheet.SetLineVisible(6, sCols, false);
  sheet.SetLineVisible(5, sRows, false);
  sheet.SetLineVisible(-2, sRows, false);
  sheet.BaseClientStyle().SetErrorColor(0x00336699);
  sheet.BaseTitleStyle().Font().SetName("宋体");
}

}  // namespace zqengine::testing_sheet
