/*
 * A work view owns uniquely named fields, each with a definition, a TQNDataObject value and a
 * changed signal. Storing a different value emits the field's signal and then the view's
 * field_changed. Problem checks a field's text against its definition in a fixed order: required,
 * length, number rules, domain, watched lower bound, custom checker. InvalidFieldMessage turns the
 * first problem found into a message. TWVFieldMonitor listens to a set of fields and their watched
 * fields, reports combined validity on each change, and drops its connections if the view is
 * destroyed first.
 */
#include "qnframework/workview.h"

#include <algorithm>
#include <stdexcept>

#include "qnframework/text.h"

namespace qn {
namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// std::stoi on a substring. Every caller tests AllDigits first, and && stops before this is
// reached on other text.
int Num(const std::string& s, size_t pos, size_t len) { return std::stoi(s.substr(pos, len)); }

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, which RealDate checks before calling this.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool RealDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsDate(const std::string& t) {
  // YYYYMMDD with year 0000 refused: 20240229 passes and 20230229 fails.
  return t.size() == 8 && AllDigits(t) && Num(t, 0, 4) >= 1 &&
         RealDate(Num(t, 0, 4), Num(t, 4, 2), Num(t, 6, 2));
}

bool IsPeriod(const std::string& t) {
  // YYMM or YYMMDD. Four digits are checked as day 1 of that month.
  if ((t.size() != 4 && t.size() != 6) || !AllDigits(t)) return false;
  int year = Num(t, 0, 2);
  int month = Num(t, 2, 2);
  int day = t.size() == 6 ? Num(t, 4, 2) : 1;
  // Two-digit years read as 2001-2099: the same leap years as 01-99.
  return year >= 1 && RealDate(2000 + year, month, day);
}

bool IsTime(const std::string& t) {
  // HHMMSS from 000000 to 235959.
  return t.size() == 6 && AllDigits(t) && Num(t, 0, 2) < 24 && Num(t, 2, 2) < 60 &&
         Num(t, 4, 2) < 60;
}

bool IsBlank(const std::string& t) {
  // An empty string also counts as blank.
  return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Characters, not bytes: fields hold UTF-8.
size_t CharCount(const std::string& t) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "中a" is 4 bytes but counts
  // as 2.
  return static_cast<size_t>(std::count_if(
      t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A float field's text read as plain decimal text.
struct DecimalText {
  bool plain = false;     // [sign] digits [. digits], at least one digit
  bool has_sign = false;  // '+' or '-' in front
  bool negative = false;  // '-' in front
  int decimals = 0;       // digits after the point
  int significant = 0;    // from the first non-zero digit to the last digit that counts
};

DecimalText ReadDecimal(const std::string& t) {
  DecimalText d;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    d.has_sign = true;
    d.negative = t[i] == '-';
    ++i;
  }
  std::string digits;  // integer and fraction digits, in order
  size_t point = std::string::npos;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && point == std::string::npos) {
      point = digits.size();
    } else {
      // An early return leaves plain false, so the text is not a plain decimal.
      return d;  // a second point, a blank, an exponent, a separator, letters
    }
  }
  // A sign alone, or "." alone, has no digits and is not plain.
  if (digits.empty()) return d;
  d.plain = true;
  // "12." has 0 decimals, and ".5" is plain with 1.
  d.decimals = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point);
  // Zeros in front never count; zeros at the end of the fraction add
  // nothing to the number ("0.045000" holds two digits).
  size_t first = digits.find_first_not_of('0');
  // All zeros, such as "0.000", leaves significant at 0.
  if (first == std::string::npos) return d;  // zero
  size_t end = digits.size();
  if (point != std::string::npos) {
    size_t last = digits.find_last_not_of('0');
    // Trailing zeros of the fraction are dropped, but the end never moves before the point, so
    // integer zeros still count. "1200.00" gives end = max(2,4) = 4, which is 4 digits, and
    // "0.045000" gives 2.
    end = std::max(last + 1, point);
  }
  d.significant = static_cast<int>(end > first ? end - first : 0);
  return d;
}

}  // namespace

bool DomainAccepts(const std::string& domain_name, const std::string& text) {
  std::string domain = domain_name;
  // A domain name ending in '*' is checked as the same name without it.
  if (!domain.empty() && domain.back() == '*') domain.pop_back();
  if (domain == "日期校验" || domain == "日期大小校验") return IsDate(text);
  if (domain == "交割期") return IsPeriod(text);
  if (domain == "价格") {
    double v = 0;
    // This domain also requires a value above zero.
    return ParseFloat(text, v) && v > 0;
  }
  if (domain == "金额" || domain == "费率金额" || domain == "比例") {
    double v = 0;
    return ParseFloat(text, v);
  }
  if (domain == "非空") return !IsBlank(text);
  if (domain == "时间校验") return IsTime(text);
  // Any domain not named here accepts every text.
  return true;
}

TWVField::TWVField(TWorkView* owner, TWVFieldDef def, int index)
    : owner_(owner), def_(std::move(def)), index_(index) {}

void TWVField::Store(TQNDataObject data) {
  // An equal value emits nothing. The comparison depends on TQNDataObject's operator==.
  if (data == data_) return;
  data_ = std::move(data);
  changed.Emit(this);
  // The field's own listeners run first, then the view's.
  owner_->field_changed.Emit(this);
}

void TWVField::SetString(std::string text) { Store(TQNDataObject::String(std::move(text))); }
void TWVField::SetInteger(int64_t value) { Store(TQNDataObject::Integer(value)); }
void TWVField::SetFloat(double value) { Store(TQNDataObject::Float(value)); }
void TWVField::SetObject(std::shared_ptr<TJQDataset> dataset) {
  Store(TQNDataObject::Object(std::move(dataset)));
}
void TWVField::SetData(TQNDataObject data) { Store(std::move(data)); }

void TWVField::Reset() {
  // An object field resets to nothing. Every other field resets to its default as a string, even
  // when it is numeric.
  if (def_.type == TWVDataType::Object) {
    Store(TQNDataObject());
  } else {
    Store(TQNDataObject::String(def_.default_value));
  }
}

TWVFieldProblem TWVField::Problem() const {
  using P = TWVFieldProblem;
  if (def_.type == TWVDataType::Object) {
    // An object field can only be missing or fine. None of the text checks apply to it.
    return def_.required && data_.GetAsObject() == nullptr ? P::Missing : P::None;
  }
  const std::string text = data_.GetAsString();
  // An empty optional field skips every later check, including the domain, watch and checker.
  if (text.empty()) return def_.required ? P::Missing : P::None;
  // max_length counts characters, not bytes, and 0 or less means no limit.
  if (def_.max_length > 0 && CharCount(text) > static_cast<size_t>(def_.max_length))
    return P::TooLong;
  if (def_.type == TWVDataType::Integer) {
    int64_t v = 0;
    if (!ParseInteger(text, v)) {
      // Digits beyond what 64 bits hold are still a number, only too large.
      DecimalText d = ReadDecimal(text);
      // Plain digits with no point that ParseInteger refused must overflow 64 bits. So
      // "99999999999999999999" is TooLarge, its negative is TooSmall (or Negative when signs are
      // not allowed), and "1.5" or "1 2" is NotANumber.
      if (!d.plain || text.find('.') != std::string::npos) return P::NotANumber;
      if (d.negative && !def_.allow_sign) return P::Negative;
      return d.negative ? P::TooSmall : P::TooLarge;
    }
    if (!def_.allow_sign && v < 0) return P::Negative;
    // A max_value of 0 or less sets no limit of its own, but kIntegerMax always applies.
    if (v > kIntegerMax || (def_.max_value > 0 && static_cast<double>(v) > def_.max_value))
      return P::TooLarge;
    if (v < kIntegerMin) return P::TooSmall;
  } else if (def_.type == TWVDataType::Float) {
    DecimalText d = ReadDecimal(text);
    double v = 0;
    // This runs before the plain test, so "-1e3" reports Negative, not NotANumber, when signs are
    // not allowed.
    if (d.negative && !def_.allow_sign && ParseFloat(text, v)) return P::Negative;
    // A '+' is refused as well when signs are not allowed.
    if (!d.plain || (d.has_sign && !def_.allow_sign)) return P::NotANumber;
    // A negative decimals value sets no limit on the places after the point.
    if (def_.decimals >= 0 && d.decimals > def_.decimals) return P::TooManyDecimals;
    if (!ParseFloat(text, v)) return P::NotANumber;
    if (def_.max_value > 0 && v > def_.max_value) return P::TooLarge;
    // Significant digits are counted as ReadDecimal does, so "0.045000" counts as 2.
    if (d.significant > kFloatDigits) return P::TooManyDigits;
  }
  // An optional field that still holds its default skips the domain check, even if the default
  // would fail it.
  if (!def_.domain.empty() && !(!def_.required && HoldsDefault(text)) &&
      !DomainAccepts(def_.domain, text))
    return P::OutsideDomain;
  // The watched value is compared as bytes, which orders digit dates of the same length, such as
  // 20070615, by date. An empty watched field sets no bound.
  if (WatchedAbove(text)) return P::BeforeWatched;
  // A custom checker runs only after every built-in check has passed.
  if (checker_ && !checker_(*this)) return P::Refused;
  return P::None;
}

bool TWVField::HoldsDefault(const std::string& text) const {
  if (text == def_.default_value) return true;
  // A number the back end wrote its own way ("0.00" for a default of 0).
  if (def_.type != TWVDataType::Float && def_.type != TWVDataType::Integer) return false;
  double value = 0, default_value = 0;
  // For example, "0.00" matches a default of "0", but only if both texts parse as numbers.
  return ParseFloat(text, value) && ParseFloat(def_.default_value, default_value) &&
         value == default_value;
}

bool TWVField::WatchedAbove(const std::string& text) const {
  if (def_.watch_field.empty()) return false;
  // A watched name that the view does not have sets no bound.
  TWVField* other = owner_->FindField(def_.watch_field);
  if (!other) return false;
  std::string lower = other->GetAsString();
  return !lower.empty() && text < lower;
}

namespace {

// What a domain's refusal means to a user.
std::string DomainComplaint(const std::string& domain_name) {
  std::string domain = domain_name;
  // The same '*' stripping as in DomainAccepts, so both functions look at the same domain names.
  if (!domain.empty() && domain.back() == '*') domain.pop_back();
  if (domain == "日期校验" || domain == "日期大小校验")
    return "不是有效的日期（年月日，如 20070615）";
  if (domain == "时间校验") return "不是有效的时间（时分秒，如 093000）";
  if (domain == "交割期") return "不是有效的交割期（年月或年月日，如 0706）";
  if (domain == "价格") return "必须大于 0";
  if (domain == "非空") return "不能为空";
  // A generic complaint for any other domain.
  return "的输入不正确";
}

}  // namespace

std::string InvalidFieldMessage(const TWVField& field, const std::string& caption) {
  const TWVFieldDef& def = field.Def();
  std::string why;
  // Problem is computed again here, and its first problem alone picks the reason. The result is
  // caption, then reason, then "！".
  switch (field.Problem()) {
    case TWVFieldProblem::None:
      // A valid field gives an empty message, without its caption.
      return {};
    case TWVFieldProblem::Missing:
      why = "不能为空";
      break;
    case TWVFieldProblem::TooLong:
      why = "最多 " + std::to_string(def.max_length) + " 个字符";
      break;
    case TWVFieldProblem::NotANumber:
      why = def.type == TWVDataType::Integer ? "必须是整数" : "必须是数字";
      break;
    case TWVFieldProblem::Negative:
      why = "不能是负数";
      break;
    case TWVFieldProblem::TooManyDecimals:
      why = "最多 " + std::to_string(def.decimals) + " 位小数";
      break;
    case TWVFieldProblem::TooManyDigits:
      why = "最多 " + std::to_string(kFloatDigits) + " 位有效数字";
      break;
    case TWVFieldProblem::TooLarge:
      why = "不能大于 " +
            (def.max_value > 0 ? FloatToText(def.max_value) : std::to_string(kIntegerMax));
      break;
    case TWVFieldProblem::TooSmall:
      why = "不能小于 " + std::to_string(kIntegerMin);
      break;
    case TWVFieldProblem::OutsideDomain:
      why = DomainComplaint(def.domain);
      break;
    case TWVFieldProblem::BeforeWatched: {
      TWVField* watched = field.View().FindField(def.watch_field);
      // If the watched field cannot be found, its raw name is shown.
      why = "不能早于" + (watched ? watched->Caption() : def.watch_field);
      break;
    }
    case TWVFieldProblem::Refused:
      why = "的输入不正确";
      break;
  }
  return caption + why + "！";
}

TWVFieldMonitor::TWVFieldMonitor(TWorkView& view, std::vector<std::string> fields,
                                 std::function<void(bool)> on_value_changed)
    : view_(&view), handler_(std::move(on_value_changed)) {
  for (const auto& name : fields) {
    TWVField& field = view.FieldByName(name);
    fields_.push_back(&field);
    // Each connection captures this. The destructor disconnects them unless the view went first.
    tokens_.push_back(field.changed.Connect([this](TWVField*) { Check(); }));
  }
  // A watched lower bound changes a 日期大小校验 field's validity too.
  for (TWVField* f : std::vector<TWVField*>(fields_)) {
    if (!f->Def().watch_field.empty()) {
      if (TWVField* w = view.FindField(f->Def().watch_field)) {
        // A watched field that is already monitored is not connected twice.
        if (std::find(fields_.begin(), fields_.end(), w) == fields_.end()) {
          fields_.push_back(w);
          tokens_.push_back(w->changed.Connect([this](TWVField*) { Check(); }));
        }
      }
    }
  }
  // Once the view is destroyed, its fields are gone, so the pointers and tokens are dropped and
  // the destructor does not touch them.
  view_token_ = view.destroyed.Connect([this](TWorkView*) {
    fields_.clear();
    tokens_.clear();
    view_ = nullptr;
  });
}

TWVFieldMonitor::~TWVFieldMonitor() {
  // With the view gone, nothing is left to disconnect.
  if (!view_) return;
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->changed.Disconnect(tokens_[i]);
  view_->destroyed.Disconnect(view_token_);
}

bool TWVFieldMonitor::Valid() const {
  return std::all_of(fields_.begin(), fields_.end(), [this](const TWVField* f) {
    // Fields that scope_ rejects count as valid, and an empty set is valid.
    return (scope_ && !scope_(*f)) || f->GetValid();
  });
}

void TWVFieldMonitor::Check() {
  // This runs on each change to any monitored field, including watched fields the caller did not
  // list.
  if (handler_) handler_(Valid());
}

TWorkView::TWorkView(std::string name) : name_(std::move(name)) {}

// Emitted in the destructor body, while the fields still exist, so monitors can disconnect from
// them.
TWorkView::~TWorkView() { destroyed.Emit(this); }

TWVField& TWorkView::AddField(TWVFieldDef def) {
  // A duplicate name throws before the view changes.
  if (by_name_.count(def.name))
    throw std::invalid_argument("duplicate work-view field " + def.name);
  // The field's index is its position before the push.
  auto field = std::make_unique<TWVField>(this, std::move(def), FieldCount());
  TWVField& ref = *field;
  by_name_[ref.Name()] = &ref;
  fields_.push_back(std::move(field));
  // Reset after registration sets the default. Because Store compares the default against the
  // empty initial value, changed and field_changed may already fire here.
  ref.Reset();
  return ref;
}

TWVField& TWorkView::FieldByName(const std::string& name) {
  TWVField* f = FindField(name);
  if (!f) throw std::out_of_range("no work-view field " + name);
  return *f;
}

TWVField* TWorkView::FindField(const std::string& name) {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

void TWorkView::Reset() {
  for (auto& f : fields_) f->Reset();
  SynchronizeCtrlsToFields();
}

}  // namespace qn
