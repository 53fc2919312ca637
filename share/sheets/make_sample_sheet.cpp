// make_sample_sheet: writes the sample sheet the demo's users open first: a
// small settlement summary with formulas, number formats, fonts, colours,
// lines, merged cells and a comment.
//   make_sample_sheet FILE.zqf
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "zqengine/cells.h"
#include "zqengine/helpers.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

namespace {

using namespace zqengine;
using zqbase::RGB;

// Finds the section of the sector that holds (col, row) and asks it, in local coordinates, for a
// cell of class Cell. The static_cast assumes the returned cell is of that class.
template <typename Cell>
Cell& CellAt(TZQSheet& sheet, int32_t col, int32_t row) {
  TZQSection& section = sheet.Section(sheet.SectorOf(col, row));
  return *static_cast<Cell*>(section.CellWithClass(sheet.ToLocal(col, row), &Cell::StaticClass()));
}

// Two decimals with thousands separators: 98000.25 shows as "98,000.25".
void Money(TZQCDouble& cell) { cell.SetFormat("#,##0.00"); }

void BuildSample(TZQSheet& sheet) {
  constexpr int32_t kCols = 5;
  constexpr int32_t kClients = 4;
  constexpr int32_t kFirst = 2;  // first client row
  // Row 0 holds the heading, row 1 the column titles, rows 2 to 5 the clients and row 6 the
  // totals. The row count of kTotal + 2 = 8 leaves one row after the totals.
  constexpr int32_t kTotal = kFirst + kClients;
  sheet.BeginUpdate();
  sheet.SetTitle("客户结算样表");
  sheet.SetColCount(kCols);
  sheet.SetRowCount(kTotal + 2);
  sheet.SetColDefWidth(90);
  sheet.SetRowDefHeight(22);
  // Column 0 (client) gets width 120 and column 4 (remarks) gets 150; the rest keep the default of
  // 90.
  sheet.SetLineSize(0, sCols, 120);
  sheet.SetLineSize(4, sCols, 150);
  sheet.SetLineSize(0, sRows, 32);
  // Column -1 and row -1 address the headers: column names across the top, and 1-based row numbers
  // down the side.
  for (int32_t c = 0; c < kCols; ++c) sheet.SetText(c, -1, ColumnName(c));
  for (int32_t r = 0; r < kTotal + 2; ++r) sheet.SetText(-1, r, std::to_string(r + 1));
  TZQSection& body = sheet.Section(sClient);

  // The heading, merged over the width.
  body.Merge({0, 0, kCols, 1});
  // The text goes into the top-left cell of the merged range.
  sheet.SetText(0, 0, "客户结算汇总（样表）");
  TZQSectionRange heading(body, {0, 0, kCols, 1});
  heading.SetColor(RGB(255, 246, 200));
  heading.SetHorzAlign(haCenter);
  heading.SetVertAlign(vaCenter);
  heading.Font().SetSize(14);
  heading.Font().SetStyle(zqbase::fsBold);

  const char* titles[kCols] = {"客户", "成交金额", "费率", "手续费", "备注"};
  for (int32_t c = 0; c < kCols; ++c) sheet.SetText(c, 1, titles[c]);
  TZQSectionRange title_row(body, {0, 1, kCols, 2});
  title_row.SetColor(RGB(198, 217, 240));
  title_row.SetHorzAlign(haCenter);
  title_row.Font().SetStyle(zqbase::fsBold);

  // Client rows: the fee is a formula of the amount and the rate.
  const char* clients[kClients] = {"华东贸易公司", "北方物流", "南山科技", "远洋渔业"};
  const double amounts[kClients] = {12850.5, 3320, 98000.25, 17600};
  const double rates[kClients] = {0.002, 0.003, 0.0015, 0.002};
  for (int32_t i = 0; i < kClients; ++i) {
    const int32_t row = kFirst + i;
    // The 1-based row number for A1-style references: row 2 gives "3", so the fee formula is
    // "=B3*C3".
    const std::string line = std::to_string(row + 1);
    sheet.SetText(0, row, clients[i]);
    auto& amount = CellAt<TZQCDouble>(sheet, 1, row);
    Money(amount);
    amount.SetAsFloat(amounts[i]);
    auto& rate = CellAt<TZQCDouble>(sheet, 2, row);
    // A rate of 0.003 shows as "0.30%".
    rate.SetFormat("0.00%");
    rate.SetAsFloat(rates[i]);
    auto& fee = CellAt<TZQCFormula>(sheet, 3, row);
    Money(fee);
    fee.SetAsString("=B" + line + "*C" + line);
  }
  sheet.SetText(4, kFirst, "月底前付清");
  body.GetCell({4, kFirst})->SetHint("已电话确认，付款日为本月二十八日");
  TZQSectionRange(body, {0, 1, kCols, kTotal + 1}).SetVertAlign(vaCenter);
  // Columns 1 to 3 (amount, rate, fee) of the client and total rows; the right edge 4 is
  // exclusive.
  TZQSectionRange(body, {1, kFirst, 4, kTotal + 1}).SetHorzAlign(haRight);
  // Rows 3 and 5, the second and fourth clients, get a grey band.
  TZQSectionRange(body, {0, kFirst + 1, kCols, kFirst + 2}).SetColor(RGB(242, 242, 242));
  TZQSectionRange(body, {0, kFirst + 3, kCols, kFirst + 4}).SetColor(RGB(242, 242, 242));

  // Remarks of two clients share one merged cell.
  body.Merge({4, kFirst + 1, kCols, kFirst + 3});
  // The merge covers column 4, rows 3 and 4, and its text sits in the merge's top-left cell.
  sheet.SetText(4, kFirst + 1, "季度结算客户");

  // The totals: sums of the amounts and of the fees.
  std::string amount_sum = "=B" + std::to_string(kFirst + 1);
  std::string fee_sum = "=D" + std::to_string(kFirst + 1);
  // Builds "=B3+B4+B5+B6" and "=D3+D4+D5+D6". The amounts add up to 12850.5 + 3320 + 98000.25 +
  // 17600 = 131770.75.
  for (int32_t i = 1; i < kClients; ++i) {
    amount_sum += "+B" + std::to_string(kFirst + 1 + i);
    fee_sum += "+D" + std::to_string(kFirst + 1 + i);
  }
  sheet.SetText(0, kTotal, "合计");
  auto& amount_total = CellAt<TZQCFormula>(sheet, 1, kTotal);
  Money(amount_total);
  amount_total.SetAsString(amount_sum);
  auto& fee_total = CellAt<TZQCFormula>(sheet, 3, kTotal);
  Money(fee_total);
  fee_total.SetAsString(fee_sum);
  TZQSectionRange totals(body, {0, kTotal, kCols, kTotal + 1});
  totals.Font().SetColor(zqbase::clRed);
  totals.Font().SetStyle(zqbase::fsBold);

  // Lines: thin inside the table, thick around it.
  TZQSectionRange table(body, {0, 1, kCols, kTotal + 1});
  // First every edge, inner and outer, gets width 1. The loop below then sets the four outer sides
  // to width 2. In the other order, the inner pass would thin the outer sides again. The table
  // starts at row 1, so the heading stays outside the frame.
  table.SetLines(SideBit(sLeft) | SideBit(sTop) | SideBit(sRight) | SideBit(sBottom) |
                     SideBit(sHInside) | SideBit(sVInside),
                 MakeLine(zqbase::clBlack, 1));
  for (TZQSide side : {sLeft, sTop, sRight, sBottom})
    table.SetLine(side, MakeLine(zqbase::clBlack, 2));
  // Formulas are computed while updates are still suspended; EndUpdate closes the BeginUpdate of
  // the start.
  sheet.Recalculate();
  sheet.EndUpdate();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_sheet FILE.zqf\n");
    // Exit code 2 for a usage error, 1 when building or saving throws, 0 on success.
    return 2;
  }
  try {
    // The cell classes are registered with the manager before any sheet exists.
    RegisterCellClasses(GetManager());
    TZQSheet sheet;
    BuildSample(sheet);
    sheet.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_sheet: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
