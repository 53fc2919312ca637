/*
 * Builds seven margin and customer parameter forms from one static table, with a single form class
 * that reads its table entry. Each ParamFormSpec lists its query and edit fields, the query and
 * edit commands, the grid columns, the key fields, the control to focus on change and the question
 * asked before a delete. The TfaqhParamsForm constructor turns a spec into WorkView fields, panel
 * controls, a query request and add, change and delete requests that all use the one edit command.
 * Init must run after construction: it replaces the "@entry" default markers with dictionary
 * values and resets the view. RegisterParamForms registers one factory per table entry, and each
 * form keeps a reference into the static table.
 */
#include "ua_param_forms.h"

#include <QLineEdit>

#include "qnframework/context.h"

using namespace qn;

namespace xsettle {
namespace {

// Plain string field with no default and no dictionary; it is required only when the caller asks.
ParamField Text(std::string name, std::string packet, bool required = false) {
  return {.name = std::move(name), .packet = std::move(packet), .required = required};
}
// Required dictionary field. Its default "@" + entry is a marker, not a value: the constructor
// drops it and Init replaces it with the entry's first item ID. For example, Dict("交易所",
// "smarket_code", "-21") stores "@-21", and Init later calls GetFirstItemID(-21, "", true).
ParamField Dict(std::string name, std::string packet, std::string entry, int max_length = 0) {
  return {.name = std::move(name),
          .packet = std::move(packet),
          .required = true,
          .default_value = "@" + entry,
          .dictionary = entry,
          .max_length = max_length};
}
// Required Float field that starts at "0". The tables pass 2 decimals for amounts and 6 for
// ratios, and the sign flag is passed on as allow_sign.
ParamField Amount(std::string name, std::string packet, std::string domain, int decimals,
                  bool sign = false) {
  return {.name = std::move(name),
          .packet = std::move(packet),
          .type = TWVDataType::Float,
          .domain = std::move(domain),
          .required = true,
          .default_value = "0",
          .decimals = decimals,
          .allow_sign = sign};
}
// QueryText("客户号") gives the field 查询.客户号, whose packet is the bare 客户号, so the query request
// sends the field's value under that parameter name.
ParamField QueryText(std::string param) { return {.name = "查询." + param, .packet = param}; }
// Same naming as QueryText, but it also gets a dictionary whose entry has a leading "*", e.g.
// "*-21", unlike the bare entry that Dict uses.
ParamField QueryDict(std::string param, std::string entry) {
  return {.name = "查询." + param, .packet = param, .dictionary = "*" + entry};
}

// Shared customer columns for the specs whose rows carry the customer number in sstation1 and the
// name in sdate0.
const TGridColumn kCustomer{"sstation1", "客户号"};
const TGridColumn kCustomerName{"sdate0", "客户名称"};

// Shared by the cross-market and cross-product specs; each call returns a fresh vector, so each
// spec owns its own copy.
std::vector<ParamField> CrossMarketFields() {
  return {Dict("交易所", "smarket_code", "-21"),
          Text("品种", "sdate0", true),
          Amount("按手数收取", "drate0", "费率金额", 2),
          Amount("按金额收取", "drate1", "比例", 6),
          Dict("对应交易所", "smarket_code2", "-21"),
          Text("对应品种", "sdate1", true),
          Amount("对应按手数收取", "damt0", "费率金额", 2),
          Amount("对应按金额收取", "damt1", "比例", 6)};
}

// One grid column per CrossMarketFields packet, in the same order.
std::vector<TGridColumn> CrossMarketColumns() {
  return {{"smarket_code", "交易所", "-21"},           {"sdate0", "品种", "-25"},
          {"drate0", "按手数收取", "", "currency"},    {"drate1", "按金额收取", "", "费率"},
          {"smarket_code2", "对应交易所", "-21"},      {"sdate1", "对应品种", "-25"},
          {"damt0", "对应按手数收取", "", "currency"}, {"damt1", "对应按金额收取", "", "费率"}};
}

}  // namespace

// Function-local static, built once on the first call. The references it returns stay valid for
// the rest of the program, which both the registered factories and each form's spec_ reference
// depend on. The 跨品种 entry reuses the 跨市 commands, and only the fixed 套利类型 ("2" against "1") tells
// the two apart in what is sent. The last entry has no key fields, no change focus and no delete
// question, so its keys stay editable and its delete asks nothing.
const std::vector<ParamFormSpec>& ParamFormSpecs() {
  static const std::vector<ParamFormSpec> specs = {
      {.caption = "设置担保保证金",
       .class_name = "TfaqhSetAssureMargin",
       .edit_command = "设置担保保证金",
       .query_command = "担保保证金查询",
       .query_fields = {QueryText("客户号")},
       .edit_fields = {Text("客户号", "sstation1", true),
                       Amount("担保保证金", "drate0", "金额", 2, true),
                       Text("备注", "sall_name", true)},
       .columns = {kCustomer,
                   kCustomerName,
                   {"drate0", "担保保证金", "", "currency"},
                   {"sall_name", "备注"}},
       .key_fields = {"客户号"},
       .change_focus = "担保保证金",
       .delete_question = "确定删除当前担保保证金设置吗？"},
      {.caption = "设置固定套利保证金率",
       .class_name = "TfaqhSetArbitrageMargin",
       .edit_command = "设置固定套利保证金率",
       .query_command = "固定套利保证金率查询",
       .query_fields = {QueryText("客户号")},
       .edit_fields = {Text("客户号", "sstation1", true), Dict("套利方式", "smarket_code", "42", 1),
                       Dict("交易所", "smarket_code2", "-21"), Text("品种", "sdate1", true),
                       Amount("按手数收取", "drate0", "费率金额", 2),
                       Amount("按金额收取", "drate1", "比例", 6)},
       .columns = {kCustomer,
                   kCustomerName,
                   {"smarket_code", "套利方式", "42"},
                   {"smarket_code2", "交易所", "-21"},
                   {"sdate1", "品种", "-25"},
                   {"drate0", "按手数收取", "", "currency"},
                   {"drate1", "按金额收取", "", "费率"}},
       .key_fields = {"客户号", "品种", "交易所", "套利方式"},
       .change_focus = "按手数收取",
       .delete_question = "确定删除当前保证金率吗？"},
      {.caption = "设置跨期套利保证金率",
       .class_name = "TfaqhSetDifferDelivMargin",
       .edit_command = "设置跨期套利保证金率",
       .query_command = "跨期套利保证金率查询",
       .query_fields = {QueryDict("交易所", "-21"), QueryText("品种")},
       .edit_fields = {Dict("交易所", "smarket_code", "-21"), Text("品种", "sdate0", true),
                       Amount("按手数收取", "drate0", "费率金额", 2),
                       Amount("按金额收取", "drate1", "比例", 6)},
       .columns = {{"smarket_code", "交易所", "-21"},
                   {"sdate0", "品种", "-25"},
                   {"drate0", "按手数收取", "", "currency"},
                   {"drate1", "按金额收取", "", "费率"}},
       .key_fields = {"交易所", "品种"},
       .change_focus = "按手数收取",
       .delete_question = "确定删除当前保证金率吗？"},
      {.caption = "设置跨市套利保证金率",
       .class_name = "TfaqhSetDifferExchMargin",
       .edit_command = "设置跨市套利保证金率",
       .query_command = "跨市套利保证金率查询",
       .query_fields = {QueryDict("交易所", "-21"), QueryText("品种")},
       .fixed = {{"套利类型", "1"}},
       .edit_fields = CrossMarketFields(),
       .columns = CrossMarketColumns(),
       .key_fields = {"品种", "交易所"},
       .change_focus = "对应交易所",
       .delete_question = "确定删除当前保证金率吗？"},
      {.caption = "设置跨品种套利保证金率",
       .class_name = "TfaqhSetDifferVariMargin",
       .edit_command = "设置跨市套利保证金率",
       .query_command = "跨市套利保证金率查询",
       .query_fields = {QueryDict("交易所", "-21"), QueryText("品种")},
       .fixed = {{"套利类型", "2"}},
       .edit_fields = CrossMarketFields(),
       .columns = CrossMarketColumns(),
       .key_fields = {"品种", "交易所"},
       .change_focus = "对应交易所",
       .delete_question = "确定删除当前保证金率吗？"},
      {.caption = "设置试算客户",
       .class_name = "TfaqhSetRiskCust",
       .edit_command = "设置试算客户",
       .query_command = "试算客户查询",
       .query_fields = {QueryText("客户号")},
       .edit_fields = {Text("客户号", "sstation1", true)},
       .columns = {kCustomer, kCustomerName},
       .delete_question = "确定删除当前试算客户吗？",
       .focus_first_on_init = true},
      {.caption = "设置利息共享客户",
       .class_name = "TfaqhSetShareInterest",
       .edit_command = "设置利息共享客户",
       .query_command = "利息共享客户查询",
       .query_fields = {QueryText("客户号"), QueryText("返入客户号")},
       .edit_fields = {Text("客户号", "sholder_ac_no", true),
                       Text("返入客户号", "sholder_ac_no2", true)},
       .columns = {{"sholder_ac_no", "客户号"},
                   {"sname", "客户名称"},
                   {"sholder_ac_no2", "返入客户号"},
                   {"sname2", "返入客户名称"}}},
  };
  return specs;
}

// Builds the view in a fixed order: the result set, then the query fields, then the edit fields,
// then the operation-kind fields. Query fields are added to QueryPanel with their packet name.
// Edit fields are added to EditPanel, and QueryBinder maps each one to its packet column.
TfaqhParamsForm::TfaqhParamsForm(const ParamFormSpec& spec, QWidget* parent)
    : TfaqhSetParamsTemp(parent), spec_(spec) {
  auto add = [this](const ParamField& f) {
    // The "@" marker must never reach the view as a literal default; until Init runs, such fields
    // start empty.
    std::string default_value = f.default_value.starts_with("@") ? std::string() : f.default_value;
    WorkView.AddField({.name = f.name,
                       .type = f.type,
                       .domain = f.domain,
                       .required = f.required,
                       .default_value = default_value,
                       .max_length = f.max_length,
                       .decimals = f.decimals,
                       .allow_sign = f.allow_sign,
                       .dictionary = f.dictionary});
  };
  // Object field that receives the query's rows, named as the output parameter of QueryRequest.
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  for (const auto& f : spec.query_fields) {
    add(f);
    QueryPanel->Add(f.name, f.packet);
  }
  for (const auto& f : spec.edit_fields) {
    add(f);
    EditPanel->Add(f.name);
    QueryBinder[f.name] = f.packet;
  }
  // 操作类别 itself has no default. The codes 1, 2 and 3 sit in their own fields, and each edit
  // request copies one of them into 操作类别.
  WorkView.AddField({.name = "操作类别"});
  WorkView.AddField({.name = "操作类别.增加", .default_value = "1"});
  WorkView.AddField({.name = "操作类别.修改", .default_value = "2"});
  WorkView.AddField({.name = "操作类别.删除", .default_value = "3"});

  QueryRequest.SetID(spec.query_command);
  // Each query field's value is sent under its packet name, and the spec's fixed pairs are added
  // to the query too.
  for (const auto& f : spec.query_fields) QueryRequest.ParamFrom(f.packet, f.name);
  for (const auto& [param, value] : spec.fixed) QueryRequest.Fixed(param, value);
  QueryRequest.Param("查询结果集", TWVParamKind::Output);
  // All three edit requests are set up the same way: same command, edit fields sent under their
  // field names, same fixed pairs. Only the field that feeds 操作类别 differs, so add sends "1",
  // change "2" and delete "3".
  for (auto [request, kind] : {std::pair{&AddRequest, "操作类别.增加"},
                               {&ChangeRequest, "操作类别.修改"},
                               {&DeleteRequest, "操作类别.删除"}}) {
    request->SetID(spec.edit_command);
    for (const auto& f : spec.edit_fields) request->Param(f.name);
    for (const auto& [param, value] : spec.fixed) request->Fixed(param, value);
    request->ParamFrom("操作类别", kind);
  }
  Grid->SetColumns(spec.columns);
  BindResult();

  std::vector<std::string> query_names, edit_names;
  for (const auto& f : spec.query_fields) query_names.push_back(f.name);
  for (const auto& f : spec.edit_fields) edit_names.push_back(f.name);
  // Query is enabled only while every query field is valid, and OK only while every edit field is
  // valid.
  AddMonitor(WorkView, query_names, [this](bool valid) { btnQuery->setEnabled(valid); });
  AddMonitor(WorkView, edit_names, [this](bool valid) { btnOK->setEnabled(valid); });
}

// Runs the base Init first, then sets each "@entry" default. For "@-21", stoi of "-21" gives -21,
// which is passed to GetFirstItemID. With no dictionary, these fields keep the empty default from
// construction.
void TfaqhParamsForm::Init() {
  TfaqhSetParamsTemp::Init();
  for (const auto& f : spec_.edit_fields) {
    if (f.default_value.starts_with("@") && Dictionary()) {
      int entry = std::stoi(f.default_value.substr(1));
      WorkView.FieldByName(f.name).SetDefault(Dictionary()->GetFirstItemID(entry, "", true));
    }
  }
  // Reset comes after the defaults are set, so the new defaults reach the fields.
  WorkView.Reset();
  // Among the tables, only 设置试算客户 asks for this focus. The empty check guards front() on a panel
  // with no controls.
  if (spec_.focus_first_on_init && !QueryPanel->Controls().empty()) {
    QueryPanel->Controls().front().second->setFocus();
  }
}

// Key names that EditPanel has no control for are skipped; an empty key_fields list changes
// nothing.
void TfaqhParamsForm::EnableKeys(bool enabled) {
  for (const auto& key : spec_.key_fields) {
    if (QWidget* control = EditPanel->Control(key)) control->setEnabled(enabled);
  }
}

// After an add starts, the keys become editable so a new key can be typed.
void TfaqhParamsForm::btnAddClick() {
  Dispatch([this] {
    DoAdd();
    EnableKeys(true);
  });
}

// During a change the keys are locked so the same row stays addressed, and focus moves to the
// spec's change_focus control when EditPanel has one of that name.
void TfaqhParamsForm::btnChangeClick() {
  Dispatch([this] {
    DoChange();
    EnableKeys(false);
    if (QWidget* control = EditPanel->Control(spec_.change_focus)) control->setFocus();
  });
}

void TfaqhParamsForm::btnOKClick() {
  // Only delete status with a non-empty question asks; every other case goes straight to the base
  // OK.
  if (Status() == kDelete && !spec_.delete_question.empty()) {
    IDialogSystem* dialogs = Dialogs();
    // Only an explicit Yes deletes; a box closed without an answer is a No.
    if (!dialogs ||
        dialogs->Confirm(spec_.delete_question, 0, TDialogButtons::YesNo) != TDialogResult::Yes) {
      return;
    }
  }
  TfaqhSetParamsTemp::btnOKClick();
}

// Each factory captures a pointer to the static table entry rather than a copy, because the form
// holds the spec by reference. The new form is cast to TQNFrame* before it is turned into void*.
void RegisterParamForms() {
  for (const auto& spec : ParamFormSpecs()) {
    const ParamFormSpec* s = &spec;
    TUIStdClassFactory::Create(spec.caption, spec.class_name, [s](void* parent) -> void* {
      return static_cast<TQNFrame*>(new TfaqhParamsForm(*s, static_cast<QWidget*>(parent)));
    });
  }
}

}  // namespace xsettle
