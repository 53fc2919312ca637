/*
 * Defines the four equipment time segment commands and the query and maintenance forms from one
 * five-field table, kRow, so parameter names, packet fields, types and grid columns come from one
 * place. EquipTimeCommands builds the command list once; TdmEquipTimeDef defines each entry and
 * TdmEquipTimeImp binds each entry from that same vector. The query form sends the first three row
 * fields as filters. The set form keeps "查询."-prefixed filter copies of those three fields, apart
 * from the five edit fields that add, change and delete send. Load registers both forms and then
 * recreates the modules, Def before Imp, and Unload destroys them in reverse order.
 */
#include "devtime_forms.h"

#include <memory>

using namespace qn;

namespace devtime {
namespace {

// The query command's ID is also the ID both forms give their query request, so the two must stay
// equal.
constexpr const char* kQuery = "设备时间段设置表查询";

// A time segment row: work-view field, packet field, type.
struct RowField {
  const char* name;
  const char* packet;
  TWVDataType type;
};
// The order of entries matters: RowParams(3) takes the first three as query filters, and the tests
// expect lvol0, sbank_pwd, sbank_pwd2 in that order.
const RowField kRow[] = {
    {"设备标识", "lvol0", TWVDataType::Integer},
    {"使用开始时间", "sbank_pwd", TWVDataType::String},
    {"使用结束时间", "sbank_pwd2", TWVDataType::String},
    {"允许最大消费金额", "lvol1", TWVDataType::Integer},
    {"允许最大消费次数", "lvol2", TWVDataType::Integer},
};

// Returns the first count entries of kRow as input parameters, so count must not exceed the five
// entries of kRow.
std::vector<TBoundParam> RowParams(size_t count) {
  std::vector<TBoundParam> params;
  for (size_t i = 0; i < count; ++i)
    params.push_back({kRow[i].name, kRow[i].packet, TWVParamKind::Input, kRow[i].type});
  return params;
}

// Builds one grid column per kRow entry in kRow order, from its packet field and its name; the
// test sees "允许最大消费金额" as the header of column 3.
std::vector<TGridColumn> RowColumns() {
  std::vector<TGridColumn> columns;
  for (const auto& f : kRow) columns.push_back({f.packet, f.name});
  return columns;
}

}  // namespace

const std::vector<TBoundCommand>& EquipTimeCommands() {
  // The lambda runs once, on the first call, through static local initialisation, and both modules
  // then read the same vector.
  static const std::vector<TBoundCommand> commands = [] {
    std::vector<TBoundCommand> c;
    // The query takes only the three filter fields. Its extra Output parameter is not Input, so
    // Binding() maps 查询结果集 to kPacketDataset ("@Dataset").
    TBoundCommand query{kQuery, "cqQueryEquipTime", TJQBindingKind::Query, 820144, 0, RowParams(3)};
    query.params.push_back(
        {"查询结果集", kPacketDataset, TWVParamKind::Output, TWVDataType::Object});
    c.push_back(query);
    // Each processor takes all five fields, and Binding() gives each processor the dataset_name
    // "Dataset".
    c.push_back({"设备时间段表设置.增加", "cpAddEquipTime", TJQBindingKind::Processor, 820141, 0,
                 RowParams(5)});
    c.push_back({"设备时间段表设置.修改", "cpChangeEquipTime", TJQBindingKind::Processor, 820142, 0,
                 RowParams(5)});
    c.push_back({"设备时间段表设置.删除", "cpDelEquipTime", TJQBindingKind::Processor, 820143, 0,
                 RowParams(5)});
    return c;
  }();
  return commands;
}

TdmEquipTimeDef::TdmEquipTimeDef() : TCommandModule("TdmEquipTimeDef") {
  // Define returns false and logs when an ID is already defined elsewhere, and the result is
  // ignored here.
  for (const auto& c : EquipTimeCommands()) Define(c.Definition());
}

TdmEquipTimeImp::TdmEquipTimeImp() : TCommandModule("TdmEquipTimeImp") {
  for (const auto& c : EquipTimeCommands()) Bind(c.Binding());
}

// ---- 设备时间段信息查询 ----

TfaqhQueryEquipTime::TfaqhQueryEquipTime(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "返回信息"});
  for (size_t i = 0; i < 3; ++i) {
    // The start and end times get max_length 6 (for example "080000") and the device ID gets 0;
    // each filter is placed on the query panel and sent under its own name.
    WorkView.AddField({.name = kRow[i].name, .type = kRow[i].type, .max_length = i == 0 ? 0 : 6});
    QueryPanel->Add(kRow[i].name);
    MainRequest.Param(kRow[i].name);
  }
  MainRequest.SetID(kQuery);
  MainRequest.Param("查询结果集", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output);
  Grid->SetColumns(RowColumns());
  BindResult();
  // btnQuery is enabled only while all three filters are valid; for example, "x" in the Integer
  // device ID field disables it.
  AddMonitor(WorkView, {"设备标识", "使用开始时间", "使用结束时间"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhQueryEquipTime::Init() {
  TfaqhSimpleQueryTemp::Init();
  // Defaults are set after the base Init and then applied with Reset, so the form opens with
  // device ID "0" and both times empty.
  WorkView.FieldByName("设备标识").SetDefault("0");
  WorkView.FieldByName("使用开始时间").SetDefault("");
  WorkView.FieldByName("使用结束时间").SetDefault("");
  WorkView.Reset();
}

// ---- 设备时间段信息设置 ----

TfaqhSetEquipTime::TfaqhSetEquipTime(QWidget* parent) : TfaqhSetParamsTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "返回信息"});
  QueryRequest.SetID(kQuery);
  for (size_t i = 0; i < 3; ++i) {
    // The "查询." prefix keeps the filter fields apart from the edit fields of the same names, and
    // ParamFrom still sends each one under the command's parameter name.
    std::string name = std::string("查询.") + kRow[i].name;
    WorkView.AddField({.name = name, .type = kRow[i].type, .caption = kRow[i].name});
    QueryPanel->Add(name);
    QueryRequest.ParamFrom(kRow[i].name, name);
  }
  QueryRequest.Param("查询结果集", TWVParamKind::Output);
  for (const auto& f : kRow) {
    // Every edit field is required. QueryBinder maps the field to its packet column, which lets a
    // selected result row fill the edit page, as the delete test shows.
    WorkView.AddField({.name = f.name, .type = f.type, .required = true});
    EditPanel->Add(f.name);
    QueryBinder[f.name] = f.packet;
  }
  AddRequest.SetID("设备时间段表设置.增加");
  ChangeRequest.SetID("设备时间段表设置.修改");
  DeleteRequest.SetID("设备时间段表设置.删除");
  // QueryRequest already has its filters and dataset output, so it gets only the return pair; the
  // three processor requests also get all five row fields.
  for (TWVRequest* r : {&QueryRequest, &AddRequest, &ChangeRequest, &DeleteRequest}) {
    if (r != &QueryRequest) {
      for (const auto& f : kRow) r->Param(f.name);
    }
    r->Param("返回码", TWVParamKind::Output).Param("返回信息", TWVParamKind::Output);
  }
  Grid->SetColumns(RowColumns());
  BindResult();
  AddMonitor(WorkView, {"查询.设备标识", "查询.使用开始时间", "查询.使用结束时间"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
  // OK is enabled only when all five edit fields are valid, separately from the query button's
  // monitor on the filters.
  AddMonitor(WorkView,
             {"设备标识", "使用开始时间", "使用结束时间", "允许最大消费金额", "允许最大消费次数"},
             [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaqhSetEquipTime::Init() {
  TfaqhSetParamsTemp::Init();
  WorkView.FieldByName("查询.设备标识").SetDefault("0");
  WorkView.FieldByName("查询.使用开始时间").SetDefault("");
  WorkView.FieldByName("查询.使用结束时间").SetDefault("");
  WorkView.Reset();
}

namespace {
// The function-local slots keep the modules alive between Load and Unload.
std::unique_ptr<TdmEquipTimeImp>& Imp() {
  static std::unique_ptr<TdmEquipTimeImp> m;
  return m;
}
std::unique_ptr<TdmEquipTimeDef>& Def() {
  static std::unique_ptr<TdmEquipTimeDef> m;
  return m;
}
}  // namespace

void Load() {
  RegisterForm<TfaqhQueryEquipTime>("设备时间段信息查询", "TfaqhQueryEquipTime");
  RegisterForm<TfaqhSetEquipTime>("设备时间段信息设置", "TfaqhSetEquipTime");
  Unload();  // a second load replaces the modules rather than clashing with them
  // The definitions come first, and Unload resets Imp before Def, undoing in reverse order.
  Def() = std::make_unique<TdmEquipTimeDef>();
  Imp() = std::make_unique<TdmEquipTimeImp>();
}

void Unload() {
  Imp().reset();
  Def().reset();
}

}  // namespace devtime
