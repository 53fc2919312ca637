// Work views: the named fields a form edits and its requests read and write.
// A field knows its type, domain, required flag and checker, and so its
// validity; monitors report the joint validity of a list of fields to the
// form, which enables its buttons from it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qnframework/signal.h"
#include "qnframework/value.h"

namespace qn {

class TWorkView;
class TWVField;

// Domains: named validation rules for a field's text. Empty text never
// reaches a domain (the required flag decides about it).
//   日期校验, 日期校验*        yyyymmdd, a real date
//   日期大小校验, 日期大小校验*  as 日期校验, and not before the watched field
//   交割期                     YYMM or YYMMDD, month 01-12, a real day, year 01-99
//   价格                       a finite number above 0
//   金额, 费率金额, 比例        a number (decimals as the field states)
//   非空                       not blank
//   时间校验                   hhmmss, a real time
// An unknown domain name accepts everything.
bool DomainAccepts(const std::string& domain, const std::string& text);

// What labels, debug views and written transcripts show in place of a
// password that is not empty.
inline constexpr const char* kMaskedText = "******";

// Why a field's value is not valid.
enum class TWVFieldProblem {
  None,
  Missing,          // required, and empty
  TooLong,          // more characters than the field holds
  NotANumber,       // a number field holding something else
  Negative,         // a sign where the field allows none
  TooManyDecimals,  // more digits after the point than the field keeps
  TooManyDigits,    // more significant digits than a float holds exactly
  TooLarge,         // above the field's upper bound
  TooSmall,         // below the lower bound of an integer
  OutsideDomain,    // refused by the field's domain
  BeforeWatched,    // earlier than the field it watches
  Refused,          // refused by the field's checker
};

// What a float field takes: plain decimal text, an optional sign (where the
// field allows one), digits and at most one decimal point; no blanks,
// exponent or thousands separator. Beyond this many significant digits a
// double no longer holds the number typed, so more are refused, not rounded.
inline constexpr int kFloatDigits = 15;
// Integer fields hold what the back end's 32-bit packet fields hold.
inline constexpr int64_t kIntegerMin = -2147483648LL;
inline constexpr int64_t kIntegerMax = 2147483647LL;

// Which fields a check looks at: a form leaves out the fields a person
// cannot change on the page shown. Empty: every field.
using TWVFieldScope = std::function<bool(const TWVField&)>;

struct TWVFieldDef {
  std::string name{};
  TWVDataType type = TWVDataType::String;
  std::string domain{};
  bool required = false;
  std::string default_value{};  // as text; ignored for objects
  int max_length = 0;           // characters, 0 = any
  int decimals = -1;            // digits after the point an edit accepts, -1 = any
  bool allow_sign = true;
  bool password = false;      // shown masked by edits and debug views
  std::string dictionary{};   // entry a combo shows ("-21", "*-25"), empty = none
  std::string caption{};      // label text, the name when empty
  std::string watch_field{};  // for 日期大小校验: the field it must not precede
  double max_value = 0;       // upper bound when > 0
};

class TWVField {
 public:
  TWVField(TWorkView* owner, TWVFieldDef def, int index);

  const std::string& Name() const { return def_.name; }
  const TWVFieldDef& Def() const { return def_; }
  TWVFieldDef& MutableDef() { return def_; }  // set-up only
  int Index() const { return index_; }        // position in its work view, from 0
  TWorkView& View() const { return *owner_; }

  const TQNDataObject& Data() const { return data_; }
  std::string GetAsString() const { return data_.GetAsString(); }
  int64_t GetAsInteger() const { return data_.GetAsInteger(); }
  double GetAsFloat() const { return data_.GetAsFloat(); }
  std::shared_ptr<TJQDataset> GetAsObject() const { return data_.GetAsObject(); }

  void SetString(std::string text);
  void SetInteger(int64_t value);
  void SetFloat(double value);
  void SetObject(std::shared_ptr<TJQDataset> dataset);
  void SetData(TQNDataObject data);

  void SetDefault(std::string text) { def_.default_value = std::move(text); }
  const std::string& DefaultValue() const { return def_.default_value; }
  void Reset();  // back to the default value

  // Extra rule beyond type and domain.
  void SetChecker(std::function<bool(const TWVField&)> checker) { checker_ = std::move(checker); }
  // Validity: the type's rules first (a float field as kFloatDigits says),
  // then the domain, the watched field and the checker. A field that is not
  // required passes its domain while it is empty or holds its default value
  // (a spot price left at 0 where the domain wants a price above 0): the
  // person left it alone, and the back end takes it as the default.
  bool GetValid() const { return Problem() == TWVFieldProblem::None; }
  TWVFieldProblem Problem() const;
  // The name a user knows the field by: its caption, else its name.
  const std::string& Caption() const { return def_.caption.empty() ? def_.name : def_.caption; }

  // Told after every change of the value, with the field.
  Signal<TWVField*> changed;

 private:
  void Store(TQNDataObject data);
  bool HoldsDefault(const std::string& text) const;
  bool WatchedAbove(const std::string& text) const;  // earlier than the watched field

  TWorkView* owner_;
  TWVFieldDef def_;
  int index_;
  TQNDataObject data_;
  std::function<bool(const TWVField&)> checker_;
};

// Tells a user why `field`, shown under `caption`, cannot be used as it is
// (empty when the field is valid).
std::string InvalidFieldMessage(const TWVField& field, const std::string& caption);

// A monitor over some fields of a view: OnValueChanged(valid) with their joint
// validity, after any of them changes and when Check() is called. A monitor
// may outlive its view (a form's second view goes before the frame's
// monitors): it then watches nothing and reports valid.
class TWVFieldMonitor {
 public:
  TWVFieldMonitor(TWorkView& view, std::vector<std::string> fields,
                  std::function<void(bool valid)> on_value_changed);
  ~TWVFieldMonitor();
  TWVFieldMonitor(const TWVFieldMonitor&) = delete;
  TWVFieldMonitor& operator=(const TWVFieldMonitor&) = delete;

  // The fields left out of the joint validity, as `scope` says.
  void SetScope(TWVFieldScope scope) { scope_ = std::move(scope); }
  bool Valid() const;
  void Check();  // calls the handler with the current joint validity

 private:
  TWorkView* view_;
  std::vector<TWVField*> fields_;
  std::vector<int> tokens_{};
  int view_token_ = 0;
  std::function<void(bool)> handler_;
  TWVFieldScope scope_{};
};

class TWorkView {
 public:
  explicit TWorkView(std::string name = {});
  ~TWorkView();
  TWorkView(const TWorkView&) = delete;
  TWorkView& operator=(const TWorkView&) = delete;

  const std::string& Name() const { return name_; }
  TWVField& AddField(TWVFieldDef def);
  // Throws std::out_of_range naming the field when it is absent.
  TWVField& FieldByName(const std::string& name);
  TWVField* FindField(const std::string& name);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TWVField& Field(int index) { return *fields_.at(static_cast<size_t>(index)); }

  // Every field back to its default; monitors are told.
  void Reset();
  // Asks the bound controls to show the fields' values again.
  void SynchronizeCtrlsToFields() { synchronize.Emit(); }

  // Any field changed (after the field's own signal).
  Signal<TWVField*> field_changed;
  Signal<> synchronize;
  Signal<TWorkView*> destroyed;

 private:
  std::string name_{};
  std::vector<std::unique_ptr<TWVField>> fields_{};
  std::map<std::string, TWVField*> by_name_;
};

}  // namespace qn
