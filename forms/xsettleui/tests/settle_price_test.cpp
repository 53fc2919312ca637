// The settlement price computation: periods as days, interpolation, the walk
// over the required periods, the known list and the import file.
#include "settle_price.h"

#include <gtest/gtest.h>

#include "qnframework/value.h"
#include "qnframework/workview.h"

using namespace xsettle;

// ConvertDate maps a YYMM or YYMMDD period to a day number, so differences count days. A month
// alone means its first day, which is why 070601 equals 0706.
TEST(ConvertDate, DayDifferencesAndRefusedPeriods) {
  EXPECT_EQ(ConvertDate("0712") - ConvertDate("0612"), 365);
  EXPECT_EQ(ConvertDate("0706") - ConvertDate("0612"), 182);
  EXPECT_EQ(ConvertDate("0803") - ConvertDate("0802"), 29);  // leap year 08
  EXPECT_EQ(ConvertDate("0703") - ConvertDate("0702"), 28);
  EXPECT_EQ(ConvertDate("070601"), ConvertDate("0706"));
  EXPECT_EQ(ConvertDate("070615") - ConvertDate("0706"), 14);
  for (const char* bad :
       {"0006", "0713", "0700", "07A6", "070632", "070229", "706", "0706011", ""}) {
    EXPECT_THROW(ConvertDate(bad), qn::EConvertError) << bad;
  }
}

TEST(ComputPrice, LinearStepAndSameDayPeriods) {
  // Linear takes low + (high − low) × days from low / days between the bounds. Step keeps the
  // lower price unless the period equals the upper bound.
  EXPECT_NEAR(ComputPrice("0612", "0712", "0706", 100, 112, Method::Linear), 100 + 12.0 * 182 / 365,
              1e-9);
  EXPECT_EQ(ComputPrice("0612", "0712", "0706", 100, 112, Method::Step), 100);
  EXPECT_EQ(ComputPrice("0612", "0712", "0712", 100, 112, Method::Step), 112);
  // 0706 and 070601 are the same day, so the interpolation span would be zero, and the call
  // throws.
  EXPECT_THROW(ComputPrice("0706", "070601", "0707", 1, 2, Method::Linear), ESamePeriodDay);
  // 105.98356… is printed with three decimals.
  EXPECT_EQ(MyFloatToStr(100 + 12.0 * 182 / 365), "105.984");
}

namespace {

// Presets every row's price, for example "stale", so a case can tell a price the walk overwrote or
// cleared from one it never reached.
std::vector<PriceRow> Required(std::vector<std::string> periods, const std::string& stale = "") {
  std::vector<PriceRow> rows;
  for (auto& p : periods) rows.push_back({p, stale});
  return rows;
}

std::vector<std::string> Prices(const std::vector<PriceRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.price);
  return out;
}

}  // namespace

// Each required row finds its own bounds in the known list. Below the first known period it gets
// "". Above the last, step repeats the last price while linear leaves it empty. A period equal to
// a known one takes that price, and the rows' order does not matter.
TEST(ComputeRequired, WalkOverRequiredPeriods) {
  const std::vector<PriceRow> known = {{"0612", "100"}, {"0712", "112"}};
  struct Case {
    const char* what;
    std::vector<std::string> periods;
    Method method;
    std::vector<std::string> prices;
  } cases[] = {
      {"between two known, linear", {"0706"}, Method::Linear, {"105.984"}},
      {"between two known, step", {"0706"}, Method::Step, {"100.000"}},
      {"equal to a known period", {"0612", "0712"}, Method::Linear, {"100.000", "112.000"}},
      {"below every known period", {"0601", "0611"}, Method::Step, {"", ""}},
      {"above the last, step carries it", {"0801", "0806"}, Method::Step, {"112.000", "112.000"}},
      {"above the last, linear empties all", {"0801", "0806"}, Method::Linear, {"", ""}},
      {"out of order rows each find their bounds",
       {"0712", "0706", "0612"},
       Method::Linear,
       {"112.000", "105.984", "100.000"}},
  };
  for (const auto& c : cases) {
    auto rows = Required(c.periods, "stale");
    ComputeRequired(rows, known, c.method);
    EXPECT_EQ(Prices(rows), c.prices) << c.what;
  }
}

TEST(ComputeRequired, ErrorsStopTheWalkKeepingRowsWrittenBefore) {
  // Only a period sorting between "0706" and "070601" needs that pair.
  auto rows = Required({"0612", "070600", "0706"}, "stale");
  EXPECT_THROW(
      ComputeRequired(rows, {{"0612", "100"}, {"0706", "1"}, {"070601", "2"}}, Method::Linear),
      ESamePeriodDay);
  // The walk goes in row order. 0612 is written; the failing 070600 is left empty; 0706 after it
  // is never reached and keeps "stale".
  EXPECT_EQ(Prices(rows), (std::vector<std::string>{"100.000", "", "stale"}));

  rows = Required({"0612", "0701"});
  // A known price that is not a number throws only when an interpolation uses it, after 0612 has
  // already been written.
  EXPECT_THROW(ComputeRequired(rows, {{"0612", "100"}, {"0712", "abc"}}, Method::Linear),
               qn::EConvertError);
  EXPECT_EQ(rows[0].price, "100.000");
  rows = Required({"070X"});
  EXPECT_THROW(ComputeRequired(rows, {{"0612", "100"}, {"0712", "112"}}, Method::Linear),
               qn::EConvertError);
}

TEST(AddPrice, ReplacesAKnownPeriodAndKeepsTheListSorted) {
  std::vector<PriceRow> known;
  // The list stays sorted by period text, so 070615 lands between 0612 and 0712. Adding 0712 again
  // replaces its price instead of adding a row.
  AddPrice(known, "0712", "112");
  AddPrice(known, "0612", "100");
  AddPrice(known, "070615", "106");
  AddPrice(known, "0712", "113.5");
  ASSERT_EQ(known.size(), 3u);
  EXPECT_EQ(known[0].period, "0612");
  EXPECT_EQ(known[1].period, "070615");
  EXPECT_EQ(known[2].period, "0712");
  EXPECT_EQ(known[2].price, "113.5");
}

TEST(ParseSettleFile, FormatProductsAndInvalidLines) {
  auto period_ok = [](const std::string& p) { return qn::DomainAccepts("交割期", p); };
  auto price_ok = [](const std::string& p) { return qn::DomainAccepts("价格", p); };
  struct Case {
    const char* what;
    std::string text;
    bool bad_format;
    size_t rows;
    std::string error;
  } cases[] = {
      {"good file, CRLF, other products and short lines skipped",
       "#QNSettleprice#\r\n品种,交割期,结算价\r\nAU,0706,105.5\r\nAG,0706,9\r\nAU\r\nAU,0707\r\nau,"
       "0708,1\r\nAU,070815,106\r\n",
       false, 2, ""},
      {"blank after the marker", "#QNSettleprice# \nh\nAU,0706,1\n", true, 0, ""},
      {"empty file", "", true, 0, ""},
      {"fewer than three lines", "#QNSettleprice#\nh\n", false, 0, ""},
      {"invalid period stops", "#QNSettleprice#\nh\nAU,0706,1\nAU,0713,2\nAU,0708,3\n", false, 1,
       "无效的交割期：0713,请检查结算价文件"},
      {"invalid price names the price", "#QNSettleprice#\nh\nAU,0706,1\nAU,0708,abc\n", false, 1,
       "无效的结算价：abc（交割期0708）,请检查结算价文件"},
      {"price is everything after the second comma", "#QNSettleprice#\nh\nAU,0706,1,5\n", false, 0,
       "无效的结算价：1,5（交割期0706）,请检查结算价文件"},
  };
  for (const auto& c : cases) {
    auto out = ParseSettleFile(c.text, "AU", period_ok, price_ok);
    EXPECT_EQ(out.bad_format, c.bad_format) << c.what;
    EXPECT_EQ(out.rows.size(), c.rows) << c.what;
    EXPECT_EQ(out.error, c.error) << c.what;
  }
  auto out =
      ParseSettleFile("#QNSettleprice#\nh\n黄金,0706, 105.50\n", "黄金", period_ok, price_ok);
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(out.rows[0].price, " 105.50");  // kept unchanged from the file
}
