// The settlement price computation of the foreign-market settlement, apart
// from any form: delivery periods as day numbers, interpolation between known
// prices, the walk over the periods that lack a price, the known-price list
// and the settle-price import file.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xsettle {

enum class Method { Linear = 0, Step = 1 };

// A period is "YYMM" or "YYMMDD" (day 01 when absent), the two-digit year
// read as the year number itself. Returns a day number; only differences and
// equality mean anything. Raises qn::EConvertError for non-digits, a month
// outside 1-12, year 00 or a day the month does not have.
double ConvertDate(const std::string& period);

// Raised when two known periods fall on the same day, so no interpolation
// between them is possible.
class ESamePeriodDay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Price at `period` between the known (low, high) periods and prices.
double ComputPrice(const std::string& low_period, const std::string& high_period,
                   const std::string& period, double low_price, double high_price, Method method);

// Fixed-point text with 3 decimals at precision 10: 105.98356... -> "105.984".
std::string MyFloatToStr(double value);

struct PriceRow {
  std::string period;
  std::string price;  // text; empty when none
};

// Adds a known price, or replaces the price of a period already listed; the
// list stays sorted by period text.
void AddPrice(std::vector<PriceRow>& known, const std::string& period, const std::string& price);

// Computes a price for every required row from the known rows (sorted by
// period). Each row is placed among the known periods by its own search, so
// the required rows may come in any order:
//   equal to a known period  -> that price, reformatted;
//   below every known period -> empty;
//   above the last           -> step: the last price; linear: empty;
//   between two              -> step: the lower price; linear: interpolated.
// Rows are written one by one; on a conversion error or two known periods on
// the same day the rows written so far stay and the error propagates.
void ComputeRequired(std::vector<PriceRow>& required, const std::vector<PriceRow>& known,
                     Method method);

// The settle-price import file: UTF-8 text of a GBK file.
//   line 1   exactly "#QNSettleprice#"
//   line 2   header, skipped
//   line 3.. product,period,price  (price = everything after the second comma)
// Lines without a comma, of another product (exact compare), or without a
// second comma are skipped.
struct ImportOutcome {
  bool bad_format = false;     // line 1 is not the marker
  std::vector<PriceRow> rows;  // valid rows, in file order, up to any error
  std::string error;           // message of the first invalid line, empty when none
};

ImportOutcome ParseSettleFile(const std::string& text, const std::string& product,
                              const std::function<bool(const std::string&)>& period_valid,
                              const std::function<bool(const std::string&)>& price_valid);

inline constexpr const char* kSettleFileMarker = "#QNSettleprice#";

}  // namespace xsettle
