/*
 * Builds two demonstration sheets through the engine's public calls. The first is a six-column
 * settlement summary with merges, range styles, typed cells, a hint, a diagonal and a picture; the
 * second is a plain list whose row count the caller picks. Both wrap their edits in BeginUpdate
 * and EndUpdate. Typed cells are reached through CellAt, which finds the sector a sheet coordinate
 * falls in and asks it for a cell of the wanted class. The picture's bytes come from SampleBitmap.
 */
#include "zqrender/sample.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <string>

#include "zqengine/cells.h"
#include "zqengine/range.h"

namespace zqrender {

using namespace zqengine;
using zqbase::RGB;

namespace {

// All four outer sides plus both inside directions, so one SetLines call draws every line of a
// range.
constexpr TZQSides kBox = SideBit(sLeft) | SideBit(sTop) | SideBit(sRight) | SideBit(sBottom) |
                          SideBit(sHInside) | SideBit(sVInside);

// A small bitmap as a picture cell stores it: a byte count, then the file.
std::string SampleBitmap() {
  QImage image(48, 32, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    // The gradient stays within 0..255: x 0..47 gives red 40..228, y 0..31 gives green 90..214,
    // and blue is fixed at 200.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(40 + x * 4, 90 + y * 4, 200));
  }
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawEllipse(QRect(12, 4, 24, 24));
  p.end();
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // The length is written least significant byte first. A 1000-byte file, for example, gives E8 03
  // 00 00, followed by the file's bytes.
  std::string data(4, '\0');
  const auto n = static_cast<uint32_t>(bmp.size());
  for (int i = 0; i < 4; ++i)
    data[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  data.append(bmp.constData(), static_cast<size_t>(bmp.size()));
  return data;
}

// Sheet coordinates, with -1 for the title line, are mapped to their sector and local position.
// The cell the sector returns for Cell's class is cast to Cell.
template <typename Cell>
Cell& CellAt(TZQSheet& sheet, int32_t col, int32_t row) {
  TZQSection& s = sheet.Section(sheet.SectorOf(col, row));
  return *static_cast<Cell*>(s.CellWithClass(sheet.ToLocal(col, row), &Cell::StaticClass()));
}

}  // namespace

void BuildSampleSheet(TZQSheet& sheet) {
  sheet.BeginUpdate();
  sheet.SetTitle("结算汇总");
  sheet.SetColCount(6);
  sheet.SetRowCount(10);
  // Index -1 sizes the title lines: the row-title column becomes 36 wide and the column-title row
  // 20 high. The defaults and three specific line sizes follow.
  sheet.SetLineSize(-1, sCols, 36);
  sheet.SetLineSize(-1, sRows, 20);
  sheet.SetColDefWidth(80);
  sheet.SetRowDefHeight(22);
  sheet.SetLineSize(0, sCols, 110);
  sheet.SetLineSize(4, sCols, 120);
  sheet.SetLineSize(0, sRows, 34);
  // Column titles come from ColumnName, and row titles count from 1.
  for (int32_t c = 0; c < 6; ++c) sheet.SetText(c, -1, ColumnName(c));
  for (int32_t r = 0; r < 10; ++r) sheet.SetText(-1, r, std::to_string(r + 1));
  TZQSection& body = sheet.Section(sClient);

  // A heading over the whole width.
  body.Merge({0, 0, 6, 1});
  sheet.SetText(0, 0, "二〇二六年十二月 客户结算汇总");
  {
    // {0, 0, 6, 1} is the whole first row across all six columns, the same rectangle as the merge.
    TZQSectionRange heading(body, {0, 0, 6, 1});
    heading.SetColor(RGB(255, 246, 200));
    heading.SetHorzAlign(haCenter);
    heading.SetVertAlign(vaCenter);
    heading.Font().SetSize(14);
    heading.Font().SetStyle(zqbase::fsBold);
    heading.SetLines(SideBit(sBottom), MakeLine(zqbase::clNavy, 2));
  }
  // Column headings.
  const char* headings[] = {"客户", "金额", "日期", "已结", "备注", "图示"};
  for (int32_t c = 0; c < 6; ++c) sheet.SetText(c, 1, headings[c]);
  {
    TZQSectionRange row(body, {0, 1, 6, 2});
    row.SetColor(RGB(198, 217, 240));
    row.SetHorzAlign(haCenter);
    row.SetVertAlign(vaCenter);
  }
  // Data rows.
  const char* clients[] = {"华东贸易公司", "北方物流", "南山科技", "西部建设集团", "远洋渔业"};
  const double amounts[] = {12850.5, 3320, 98000.25, 450.75, 17600};
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t row = 2 + i;
    sheet.SetText(0, row, clients[i]);
    // Column 1 holds formatted doubles, column 2 dates three apart, and column 3 check boxes set
    // on rows 2, 4 and 6.
    auto& amount = CellAt<TZQCDouble>(sheet, 1, row);
    amount.SetFormat("#,##0.00");
    amount.SetAsFloat(amounts[i]);
    CellAt<TZQCDateTime>(sheet, 2, row).SetAsDateTime(46360 + i * 3);
    CellAt<TZQCBoolean>(sheet, 3, row).SetAsBoolean(i % 2 == 0);
  }
  // Later ranges overlap earlier ones. Amounts are right-aligned, dates and check boxes centred,
  // and every table row from 1 to 6 is centred vertically.
  TZQSectionRange(body, {1, 2, 2, 7}).SetHorzAlign(haRight);
  TZQSectionRange(body, {2, 2, 4, 7}).SetHorzAlign(haCenter);
  TZQSectionRange(body, {0, 1, 6, 7}).SetVertAlign(vaCenter);
  sheet.SetText(4, 2, "月底前付清");
  sheet.SetText(4, 4, "已开发票，待对方确认");
  TZQSectionRange(body, {4, 4, 5, 5}).SetWrapMode(wmEllipsis);
  body.GetCell({4, 2})->SetHint("电话确认过");
  // Alternate row colours and a highlighted amount.
  TZQSectionRange(body, {0, 3, 5, 4}).SetColor(RGB(242, 242, 242));
  TZQSectionRange(body, {0, 5, 5, 6}).SetColor(RGB(242, 242, 242));
  TZQSectionRange(body, {1, 4, 2, 5}).SetColor(RGB(255, 199, 206));
  // A diagonal through an empty remark.
  TZQSectionRange(body, {4, 6, 5, 7}).SetLine(sBias1, MakeLine(zqbase::clGray, 1));
  // The picture over the data rows of the last column.
  body.Merge({5, 2, 6, 7});
  // After the merge the picture cell sits at the merge's top-left corner, (5, 2).
  auto& picture = CellAt<TZQCPicture>(sheet, 5, 2);
  picture.Picture().SetGraphic("TBitmap", SampleBitmap());
  TZQSectionRange(body, {5, 2, 6, 7}).SetWrapMode(wmEllipsis);  // fit, keeping proportions
  TZQSectionRange(body, {5, 2, 6, 7}).SetHorzAlign(haCenter);
  TZQSectionRange(body, {5, 2, 6, 7}).SetVertAlign(vaCenter);
  // The table's lines: thin inside, thick outside.
  TZQSectionRange table(body, {0, 1, 6, 7});
  // All lines are first set 1 wide, then the four outer sides are overwritten 2 wide.
  table.SetLines(kBox, MakeLine(zqbase::clBlack, 1));
  for (TZQSide side : {sLeft, sTop, sRight, sBottom})
    table.SetLine(side, MakeLine(zqbase::clBlack, 2));
  // The total.
  body.Merge({0, 8, 1, 9});
  sheet.SetText(0, 8, "合计");
  auto& total = CellAt<TZQCDouble>(sheet, 1, 8);
  total.SetFormat("#,##0.00");
  // The amounts sum to 132221.5, shown as 132,221.50 through the same format.
  double sum = 0;
  for (double a : amounts) sum += a;
  total.SetAsFloat(sum);
  {
    // The range covers both the merged label and the amount on row 8.
    TZQSectionRange line(body, {0, 8, 2, 9});
    line.Font().SetColor(zqbase::clRed);
    line.Font().SetStyle(zqbase::fsBold);
    line.SetHorzAlign(haRight);
    line.SetLines(SideBit(sTop) | SideBit(sBottom), MakeLine(zqbase::clRed, 1));
  }
  sheet.EndUpdate();
}

// Only text cells are set, on four columns with default sizes. Every row gets a title number, a
// label and an amount-like text.
void BuildLongSheet(TZQSheet& sheet, int32_t rows) {
  sheet.BeginUpdate();
  sheet.SetTitle("流水清单");
  sheet.SetColCount(4);
  sheet.SetRowCount(rows);
  for (int32_t c = 0; c < 4; ++c) sheet.SetText(c, -1, ColumnName(c));
  for (int32_t r = 0; r < rows; ++r) {
    sheet.SetText(-1, r, std::to_string(r + 1));
    sheet.SetText(0, r, "第" + std::to_string(r + 1) + "笔");
    // The amount text cycles through 0..999: row 30, for example, gives 1110 % 1000, which is
    // "110.00".
    sheet.SetText(1, r, std::to_string((r * 37) % 1000) + ".00");
  }
  // Grid lines are printed so that every page shows the list's cell lines.
  sheet.SetPrintGridLines(true);
  sheet.EndUpdate();
}

}  // namespace zqrender
