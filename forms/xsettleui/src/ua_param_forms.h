// The margin and customer parameter forms. All seven follow one pattern (query
// page, edit page, add/change/delete through one command told apart by
// 操作类别), so one form class is driven by a table per form: its fields and
// their packet fields, commands, grid, key boxes, focus target and the
// question asked before a delete.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qnframeworkqt/templates.h"

namespace xsettle {

struct ParamField {
  std::string name{};
  std::string packet{};
  qn::TWVDataType type = qn::TWVDataType::String;
  std::string domain{};
  bool required = false;
  std::string default_value{};  // "@-21": first item ID of that dictionary entry
  std::string dictionary{};
  int max_length = 0;
  int decimals = -1;
  bool allow_sign = false;
};

struct ParamFormSpec {
  const char* caption = "";
  const char* class_name = "";
  const char* edit_command = "";
  const char* query_command = "";
  std::vector<ParamField> query_fields{};  // query page (name 查询.X, packet = param X)
  std::vector<std::pair<std::string, std::string>> fixed{};  // fixed parameters of query and edits
  std::vector<ParamField> edit_fields{};
  std::vector<qn::TGridColumn> columns{};
  std::vector<std::string> key_fields{};  // enabled on add, disabled on change
  std::string change_focus{};             // control focused after change
  std::string delete_question{};          // empty: delete without asking
  bool focus_first_on_init = false;
};

// The seven tables, in registration order.
const std::vector<ParamFormSpec>& ParamFormSpecs();

class TfaqhParamsForm : public qn::TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  TfaqhParamsForm(const ParamFormSpec& spec, QWidget* parent = nullptr);
  void Init() override;
  const ParamFormSpec& Spec() const { return spec_; }

 protected:
  void btnAddClick() override;
  void btnChangeClick() override;
  void btnOKClick() override;

 private:
  void EnableKeys(bool enabled);
  const ParamFormSpec& spec_;
};

void RegisterParamForms();

}  // namespace xsettle
