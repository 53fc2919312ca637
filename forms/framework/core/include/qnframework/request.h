// TWVRequest: a command ID with bindings between its parameters and the fields
// of a work view (or fixed values). SendCommand builds the envelope, calls the
// back end, writes the outputs back and applies the failure policy:
//   - 返回码 and 返回信息 are always written back when the request binds them;
//   - no reply (transport failure, time-out, unknown command) raises
//     ERequestFailed;
//   - a non-zero 返回码 raises ERequestFailed with 返回信息, unless the request
//     says it reads the code itself (check_return = false).
// Before anything goes out, every work-view field bound as an input must be
// valid: a request never sends what its form marks as invalid. The first
// invalid one raises EInvalidInput and nothing is sent. A form may leave
// fields out of that check (a scope): those a person cannot change on the
// page that sends, such as the read-only row of a delete page, which goes
// out as the back end returned it.
// Parameters named with a leading "#" take the login value of that name.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qnframework/command.h"
#include "qnframework/value.h"
#include "qnframework/workview.h"

namespace qn {

class TWorkView;
class TJQDataset;

class ERequestFailed : public std::runtime_error {
 public:
  ERequestFailed(std::string message, int return_code, bool delivered)
      : std::runtime_error(std::move(message)), return_code_(return_code), delivered_(delivered) {}
  int ReturnCode() const { return return_code_; }
  bool Delivered() const { return delivered_; }

 private:
  int return_code_;
  bool delivered_;
};

class TWVField;

// A bound input field holds a value its work view finds invalid; the request
// was not sent. The message names the field by its caption.
class EInvalidInput : public ERequestFailed {
 public:
  EInvalidInput(const TWVField& field, std::string message)
      : ERequestFailed(std::move(message), -1, false), field_(&field) {}
  const TWVField& Field() const { return *field_; }

 private:
  const TWVField* field_;
};

inline constexpr const char* kReturnCode = "返回码";
inline constexpr const char* kReturnMessage = "返回信息";

struct TWVRequestBinding {
  std::string param{};
  std::string field{};        // work-view field; empty when fixed or a login value
  std::string fixed_value{};  // used when `field` is empty and `has_fixed`
  bool has_fixed = false;
  TWVParamKind direction = TWVParamKind::Input;
};

class TWVRequest {
 public:
  explicit TWVRequest(std::string id = {}) : id_(std::move(id)) {}

  const std::string& ID() const { return id_; }
  void SetID(std::string id) { id_ = std::move(id); }

  // Binding builders. Param() binds a parameter to the field of the same name,
  // or, for a "#" name, to the login value.
  TWVRequest& Param(const std::string& name, TWVParamKind direction = TWVParamKind::Input);
  TWVRequest& ParamFrom(const std::string& param, const std::string& field,
                        TWVParamKind direction = TWVParamKind::Input);
  TWVRequest& Fixed(const std::string& param, std::string value);
  const std::vector<TWVRequestBinding>& Bindings() const { return bindings_; }

  bool check_return = true;
  std::string owner_class{};  // stamped on the datasets it returns
  // Runs after a successful command (the template methods CheckReturnData,
  // MainRequestAfterExec and the like).
  std::function<void(TWVRequest&)> after_exec;

  // Raises EInvalidInput for the first field bound as an input (in binding
  // order) whose value is not valid, among those `scope` leaves in.
  void CheckInputs(TWorkView& view, const TWVFieldScope& scope = {}) const;
  // Checks the inputs, then sends the command over the context's back end
  // with the values of `view`.
  void SendCommand(TWorkView& view, const TWVFieldScope& scope = {});
  // Sends the command once per row: `load(row)` puts row `row` of `rows`
  // into `view`, or returns false to skip it. Every row is checked before the
  // first goes out, so a batch never stops halfway on a value the form refuses.
  void SendEachRow(TWorkView& view, size_t rows, const std::function<bool(size_t row)>& load);

  // What the last SendCommand got back.
  int LastReturnCode() const { return last_code_; }
  const std::string& LastMessage() const { return last_message_; }  // UTF-8
  std::shared_ptr<TJQDataset> LastDataset() const { return last_dataset_; }

 private:
  std::string id_{};
  std::vector<TWVRequestBinding> bindings_{};
  int last_code_ = 0;
  std::string last_message_{};
  std::shared_ptr<TJQDataset> last_dataset_{};
};

}  // namespace qn
