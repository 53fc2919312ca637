/*
 * Turns delivery-period text into day numbers, prices the periods that lack a settlement price
 * from a list of known ones, and reads the settle-price import file. ConvertDate validates a
 * period with Part and numbers it with DayNumber, and ComputPrice uses those numbers to place a
 * period between two known ones. ComputeRequired searches the known list that AddPrice keeps
 * sorted by period text. For each row it takes an exact match, the lower neighbour or an
 * interpolation, and formats every result through MyFloatToStr. ParseSettleFile stands apart and
 * only yields rows or an error message.
 */
#include "settle_price.h"

#include <algorithm>
#include <cstdint>

#include "qnframework/text.h"
#include "qnframework/value.h"

namespace xsettle {
namespace {

// Reads two digits at pos; substr returns fewer characters when the text ends early, which fails
// the size test.
int Part(const std::string& period, size_t pos) {
  std::string part = period.substr(pos, 2);
  if (part.size() != 2 ||
      !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw qn::EConvertError("'" + period + "' is not a valid delivery period");
  }
  return (part[0] - '0') * 10 + (part[1] - '0');
}

// Days since 0001-01-01 in the proleptic Gregorian calendar.
int64_t DayNumber(int year, int month, int day) {
  // Months are counted from March, so February and its leap day end the counted year, and January
  // and February belong to the year before. March gives mp 0 and April gives mp 1, so (153*mp+2)/5
  // is 0 and 31: April 1 falls 31 days after March 1.
  int64_t y = year - (month <= 2 ? 1 : 0);
  // Each 400-year era has 146097 days; yoe is the year within the era, and doe adds a day for
  // every fourth year minus the century years.
  int64_t era = y / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

double PriceOf(const PriceRow& row) {
  double v = 0;
  // An unparsable known price raises EConvertError, which stops ComputeRequired at the row that
  // needed it.
  if (!qn::ParseFloat(row.price, v)) {
    throw qn::EConvertError("'" + row.price + "' is not a valid floating point value");
  }
  return v;
}

}  // namespace

double ConvertDate(const std::string& period) {
  if (period.size() != 4 && period.size() != 6) {
    throw qn::EConvertError("'" + period + "' is not a valid delivery period");
  }
  int year = Part(period, 0);
  int month = Part(period, 2);
  // A 4-character period means the first of the month, so "2403" and "240301" are different texts
  // for the same day.
  int day = period.size() == 6 ? Part(period, 4) : 1;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Year 00 is refused; for two-digit years IsLeap comes down to divisibility by 4, so February 24
  // allows day 29 and February 23 does not.
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > (month == 2 && IsLeap(year) ? 29 : kDays[month - 1])) {
    throw qn::EConvertError("'" + period + "' is not a valid date");
  }
  return static_cast<double>(DayNumber(year, month, day)) + 1.0;
}

double ComputPrice(const std::string& low_period, const std::string& high_period,
                   const std::string& period, double low_price, double high_price, Method method) {
  double t_low = ConvertDate(low_period);
  double t_high = ConvertDate(high_period);
  // The negated comparison also refuses a high period at or before the low one; from
  // ComputeRequired this happens when known texts such as "2403" and "240301" name one day.
  if (!(t_high > t_low)) {
    throw ESamePeriodDay("交割期" + low_period + "与" + high_period + "是同一天，无法计算结算价");
  }
  double t = ConvertDate(period);
  if (method == Method::Linear)
    return low_price + (high_price - low_price) * (t - t_low) / (t_high - t_low);
  // Step keeps the low price everywhere except exactly at the high period.
  return t == t_high ? high_price : low_price;
}

std::string MyFloatToStr(double value) { return qn::FloatToFixed(value, 10, 3); }

void AddPrice(std::vector<PriceRow>& known, const std::string& period, const std::string& price) {
  // Needs known already sorted by period text; the key is compared as text, so "2403" and "240301"
  // stay separate entries.
  auto it = std::lower_bound(known.begin(), known.end(), period,
                             [](const PriceRow& r, const std::string& p) { return r.period < p; });
  if (it != known.end() && it->period == period) {
    it->price = price;
  } else {
    known.insert(it, {period, price});
  }
}

void ComputeRequired(std::vector<PriceRow>& required, const std::vector<PriceRow>& known,
                     Method method) {
  for (auto& row : required) {
    // Cleared first, so a row that gets no price, or whose computation throws, ends up empty
    // instead of keeping an old value.
    row.price.clear();
    const std::string& key = row.period;
    auto it =
        std::lower_bound(known.begin(), known.end(), key,
                         [](const PriceRow& r, const std::string& p) { return r.period < p; });
    if (it != known.end() && it->period == key) {
      // Even an exact match goes through PriceOf and MyFloatToStr, so it is validated and shown
      // with three decimals.
      row.price = MyFloatToStr(PriceOf(*it));
      continue;
    }
    if (it == known.begin()) continue;  // nothing known below
    // it is past begin here, so it - 1 is the largest known period below the key.
    const PriceRow& low = *(it - 1);
    if (it == known.end()) {
      // Above the last known period: the step method carries the last price,
      // the linear method has nothing to interpolate towards.
      if (method == Method::Step) row.price = MyFloatToStr(PriceOf(low));
      continue;
    }
    if (method == Method::Step) {
      row.price = MyFloatToStr(PriceOf(low));
    } else {
      row.price = MyFloatToStr(
          ComputPrice(low.period, it->period, key, PriceOf(low), PriceOf(*it), method));
    }
  }
}

ImportOutcome ParseSettleFile(const std::string& text, const std::string& product,
                              const std::function<bool(const std::string&)>& period_valid,
                              const std::function<bool(const std::string&)>& price_valid) {
  ImportOutcome out;
  std::vector<std::string> lines = qn::SplitLines(text);
  // Empty text, or a first line that is not the marker, sets bad_format with no rows and no error.
  if (lines.empty() || lines[0] != kSettleFileMarker) {
    out.bad_format = true;
    return out;
  }
  // Index 0 is the marker and index 1 the header, so data starts at index 2.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t first = line.find(',');
    if (first == std::string::npos || line.substr(0, first) != product) continue;
    size_t second = line.find(',', first + 1);
    if (second == std::string::npos) continue;
    // Fields are not trimmed. For "AU,2403,105.5" with product AU, period is "2403" and price is
    // "105.5", and any further commas stay in the price.
    std::string period = line.substr(first + 1, second - first - 1);
    std::string price = line.substr(second + 1);
    if (!period_valid(period)) {
      // The first invalid line ends parsing; the rows gathered before it stay in out.
      out.error = "无效的交割期：" + period + ",请检查结算价文件";
      return out;
    }
    if (!price_valid(price)) {
      out.error = "无效的结算价：" + price + "（交割期" + period + "）,请检查结算价文件";
      return out;
    }
    out.rows.push_back({period, price});
  }
  return out;
}

}  // namespace xsettle
