/*
 * Builds four test forms on the framework's query, input, entry and parameter-setting templates
 * and registers them by caption. Each constructor works in the same order. It declares the work
 * view's fields, places the input ones on a panel, names the request and binds its parameters to
 * those fields, and sets grid columns and binds the result where a dataset comes back. Last, it
 * installs a monitor that enables the form's action button only while the watched fields are
 * valid. Each Init override runs the template's own Init first, and any defaults are set before
 * the work view is reset.
 */
#include "template_forms.h"

#include "qnframework/context.h"

using namespace qn;

namespace testforms {

// 查询结果集 holds an object and is bound below as an output of the request; 交易所 and the grid's first
// column name the same dictionary id "-21".
TfaTestQuery::TfaTestQuery(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "日期", .domain = "日期校验", .required = true});
  WorkView.AddField({.name = "交易所", .required = true, .dictionary = "-21"});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "返回信息"});
  QueryPanel->Add("日期");
  QueryPanel->Add("交易所");
  MainRequest.SetID("测试查询命令");
  MainRequest.Param("日期")
      .Param("交易所")
      .Param("查询结果集", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output);
  Grid->SetColumns({{"sstock_code", "交易所", "-21"},
                    {"sdate2", "交割期"},
                    {"Price", "结算价", "", "currency"}});
  BindResult();
  // The query button follows only the two required inputs; 返回码 and 返回信息 are outputs and play no
  // part in enabling it.
  AddMonitor(WorkView, {"日期", "交易所"}, [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaTestQuery::Init() {
  TfaqhSimpleQueryTemp::Init();
  // Defaults are set after the template's Init and before Reset; 交易所 gets an empty default when
  // the context offers no dictionary.
  WorkView.FieldByName("日期").SetDefault(GetToday());
  WorkView.FieldByName("交易所").SetDefault(Dictionary() ? Dictionary()->GetFirstItemID(-21) : "");
  WorkView.Reset();
}

TfaTestInput::TfaTestInput(QWidget* parent) : TfaqhInputTemp(parent) {
  WorkView.AddField({.name = "客户号", .required = true});
  WorkView.AddField({.name = "金额",
                     .type = TWVDataType::Float,
                     .domain = "金额",
                     .required = true,
                     .default_value = "0",
                     .decimals = 2});
  WorkView.AddField({.name = "贴息", .type = TWVDataType::Float});
  InputPanel->Add("客户号");
  InputPanel->Add("金额");
  // Add returns the editor it created, and the cast to QLineEdit lets 贴息, an output filled by the
  // request, be shown read-only.
  static_cast<QLineEdit*>(InputPanel->Add("贴息"))->setReadOnly(true);
  MainRequest.SetID("测试计算");
  MainRequest.Param("客户号").Param("金额").Param("贴息", TWVParamKind::Output);
  AddMonitor(WorkView, {"客户号", "金额"}, [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaTestInput::Init() {
  TfaqhInputTemp::Init();
  WorkView.Reset();
}

TfaTestEntry::TfaTestEntry(QWidget* parent) : TfaInputTemp(parent) {
  WorkView.AddField({.name = "操作员号", .required = true});
  WorkView.AddField({.name = "密码", .required = true, .password = true});
  InputPanel->Add("操作员号");
  InputPanel->Add("密码");
  MainRequest.SetID("测试录入命令");
  MainRequest.Param("操作员号").Param("密码");
  AddMonitor(WorkView, {"操作员号", "密码"}, [this](bool valid) { btnOK->setEnabled(valid); });
}

TfaTestParams::TfaTestParams(QWidget* parent) : TfaqhSetParamsTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "查询.客户号"});
  WorkView.AddField({.name = "客户号", .required = true});
  WorkView.AddField({.name = "名称", .required = true});
  WorkView.AddField({.name = "操作类别"});
  // Each operation kind gets its own field whose default is the code sent for it: 增加 1, 修改 2, 删除
  // 3.
  for (auto [name, value] :
       {std::pair{"操作类别.增加", "1"}, {"操作类别.修改", "2"}, {"操作类别.删除", "3"}}) {
    WorkView.AddField({.name = name, .default_value = value});
  }
  QueryPanel->Add("查询.客户号", "客户号");
  EditPanel->Add("客户号");
  EditPanel->Add("名称");
  QueryRequest.SetID("测试参数查询");
  QueryRequest.ParamFrom("客户号", "查询.客户号").Param("查询结果集", TWVParamKind::Output);
  // The add, change and delete requests share one command ID and differ only in where 操作类别 comes
  // from: ParamFrom fills it from the field named by kind, so a delete sends 3.
  for (auto [request, kind] : {std::pair{&AddRequest, "操作类别.增加"},
                               {&ChangeRequest, "操作类别.修改"},
                               {&DeleteRequest, "操作类别.删除"}}) {
    request->SetID("设置测试参数");
    request->Param("客户号").Param("名称").ParamFrom("操作类别", kind);
  }
  // QueryBinder pairs the edit fields with the dataset columns sstation1 and sdate0, the same
  // columns the grid shows.
  QueryBinder = {{"客户号", "sstation1"}, {"名称", "sdate0"}};
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "名称"}});
  BindResult();
  AddMonitor(WorkView, {"查询.客户号"}, [this](bool valid) { btnQuery->setEnabled(valid); });
  AddMonitor(WorkView, {"客户号", "名称"}, [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaTestParams::Init() {
  TfaqhSetParamsTemp::Init();
  WorkView.Reset();
}

// In delete status the user must confirm first; if there is no dialog system, or the answer is No,
// the method returns and the template's handler never runs.
void TfaTestParams::btnOKClick() {
  if (Status() == kDelete) {
    IDialogSystem* dialogs = Dialogs();
    if (!dialogs ||
        dialogs->Confirm("确定删除当前记录吗？", 0, TDialogButtons::YesNo) == TDialogResult::No) {
      return;
    }
  }
  TfaqhSetParamsTemp::btnOKClick();
}

void RegisterTemplateForms() {
  RegisterForm<TfaTestQuery>("测试查询", "TfaTestQuery");
  RegisterForm<TfaTestInput>("测试输入", "TfaTestInput");
  RegisterForm<TfaTestEntry>("测试录入", "TfaTestEntry");
  RegisterForm<TfaTestParams>("测试参数", "TfaTestParams");
}

}  // namespace testforms
