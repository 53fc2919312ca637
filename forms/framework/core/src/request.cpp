/*
 * Builds one back-end command from a work view and sends it. Param, ParamFrom and Fixed append
 * bindings. SendCommand first validates the bound input fields, then gathers inputs from fields,
 * fixed values and login values (names starting with '#'), orders them by the command's definition
 * and sends them through the context's back end. It stores the return code, the message and any
 * returned dataset, writes output bindings back into fields, and then throws ERequestFailed if
 * nothing was delivered or if check_return is set and the code is non-zero. Text is converted to
 * GBK going out and from GBK coming back.
 */
#include "qnframework/request.h"

#include <algorithm>
#include <exception>
#include <set>

#include "qnframework/backend.h"
#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframework/text.h"
#include "qnframework/workview.h"

namespace qn {
namespace {

bool IsLoginName(const std::string& name) { return !name.empty() && name.front() == '#'; }

bool LooksSecret(const std::string& name) {
  // This is a byte substring match. An input whose name contains either marker is listed in
  // secret_inputs even if its field is not a password field.
  return name.find("密码") != std::string::npos || name.find("pwd") != std::string::npos;
}

std::string ValueText(const TQNDataObject& value) {
  // A dataset value is sent as empty text.
  if (value.IsObject()) return {};
  return value.GetAsString();
}

// Maps a parameter to the back end's packet name. It falls back to the parameter itself when there
// is no map or no entry.
std::string MapName(const std::map<std::string, std::string>* map, const std::string& param) {
  if (map) {
    auto it = map->find(param);
    if (it != map->end()) return it->second;
  }
  return param;
}

}  // namespace

TWVRequest& TWVRequest::Param(const std::string& name, TWVParamKind direction) {
  if (IsLoginName(name)) {  // filled from the login values, not from a field
    // A login binding has no field and no fixed value, so CheckInputs skips it and SendCommand
    // fills it from the context. Its direction is always Input, whatever was passed.
    bindings_.push_back({name, {}, {}, false, TWVParamKind::Input});
    return *this;
  }
  return ParamFrom(name, name, direction);
}

TWVRequest& TWVRequest::ParamFrom(const std::string& param, const std::string& field,
                                  TWVParamKind direction) {
  bindings_.push_back({param, field, {}, false, direction});
  return *this;
}

TWVRequest& TWVRequest::Fixed(const std::string& param, std::string value) {
  bindings_.push_back({param, {}, std::move(value), true, TWVParamKind::Input});
  return *this;
}

void TWVRequest::CheckInputs(TWorkView& view, const TWVFieldScope& scope) const {
  for (const auto& b : bindings_) {
    // Output bindings are skipped, and so are fixed and login bindings, since they have no field.
    if (b.direction == TWVParamKind::Output || b.field.empty()) continue;
    const TWVField& field = view.FieldByName(b.field);
    if (field.Def().type == TWVDataType::Object) continue;  // never sent
    // A field that the scope rejects is neither checked nor blocked, although SendCommand still
    // sends its value.
    if (scope && !scope(field)) continue;
    // The check stops at the first invalid field, in binding order.
    if (!field.GetValid()) throw EInvalidInput(field, InvalidFieldMessage(field, field.Caption()));
  }
}

// Every loaded row is checked before any row is sent, so one invalid row stops the whole batch
// before anything goes out. Rows for which load returns false are skipped in both passes.
void TWVRequest::SendEachRow(TWorkView& view, size_t rows,
                             const std::function<bool(size_t)>& load) {
  for (size_t row = 0; row < rows; ++row) {
    if (load(row)) CheckInputs(view);
  }
  for (size_t row = 0; row < rows; ++row) {
    if (load(row)) SendCommand(view);
  }
}

void TWVRequest::SendCommand(TWorkView& view, const TWVFieldScope& scope) {
  try {
    CheckInputs(view, scope);
  } catch (const EInvalidInput& e) {
    // Nothing went out: what an earlier send got back no longer holds.
    last_code_ = -1;
    last_message_ = e.what();
    last_dataset_.reset();
    throw;
  }
  auto& registry = TCommandRegistry::Instance();
  const TWVCommandTypeInfo* def = registry.FindDefinition(id_);
  const TJQWVBinding* bind = registry.FindBinding(id_);
  TFrameworkContext* ctx = Context();

  RequestEnvelope envelope;
  envelope.command_id = ToGbk(id_);
  if (bind) {
    envelope.request_type = bind->request_type;
    envelope.timeout_ms = bind->timeout_ms;
  }
  // Inputs go out in the order of the command's definition (the back end
  // may read them by position); parameters it does not list follow in the
  // order of the request.
  struct Input {
    std::string param, text;
    TWVDataType type;
    bool secret;
  };
  std::vector<Input> inputs;
  std::set<std::string> seen;
  auto add_input = [&](const std::string& param, const TQNDataObject& value, TWVDataType type,
                       bool secret) {
    // The first value given for a parameter wins, so a later binding or a login name from the
    // definition with the same name is dropped. The definition's type replaces the binding's type.
    if (!seen.insert(param).second) return;
    if (def) {
      if (const TWVCommandParam* p = def->Param(param)) type = p->type;
    }
    inputs.push_back({param, ValueText(value), type, secret || LooksSecret(param)});
  };

  for (const auto& b : bindings_) {
    if (b.direction == TWVParamKind::Output) continue;
    if (!b.field.empty()) {
      TWVField& field = view.FieldByName(b.field);
      // Object fields hold datasets and are never sent, as CheckInputs also assumes.
      if (field.Def().type == TWVDataType::Object) continue;
      add_input(b.param, field.Data(), field.Def().type, field.Def().password);
    } else if (b.has_fixed) {
      add_input(b.param, TQNDataObject::String(b.fixed_value), TWVDataType::String, false);
    } else if (IsLoginName(b.param)) {
      // Without a context, a login value goes out empty.
      add_input(b.param, ctx ? ctx->ParamData(b.param) : TQNDataObject(), TWVDataType::String,
                false);
    }
  }
  if (def) {
    for (const auto& p : def->params) {
      // Login names that the definition lists but no binding supplied are added here. Those
      // already seen are ignored by add_input.
      if (p.kind != TWVParamKind::Output && IsLoginName(p.name)) {
        add_input(p.name, ctx ? ctx->ParamData(p.name) : TQNDataObject(), p.type, false);
      }
    }
    auto position = [def](const Input& in) {
      for (size_t i = 0; i < def->params.size(); ++i) {
        if (def->params[i].name == in.param) return i;
      }
      // A parameter the definition does not list gets the position params.size(), which sorts it
      // after all listed ones, and stable_sort keeps those in request order. For example, with a
      // definition {a,b} and inputs x,b,a, the order sent is a,b,x.
      return def->params.size();
    };
    std::stable_sort(inputs.begin(), inputs.end(),
                     [&](const Input& a, const Input& b) { return position(a) < position(b); });
  }
  std::vector<THRPCParam> sent;
  for (const auto& in : inputs) {
    std::string name = ToGbk(MapName(bind ? &bind->input_bindings : nullptr, in.param));
    if (in.secret) envelope.secret_inputs.push_back(name);
    envelope.inputs.emplace_back(std::move(name), ToGbk(in.text));
    // sent keeps the request's own parameter name and UTF-8 text, not the mapped GBK name. It is
    // recorded on the returned dataset.
    sent.push_back({in.param, in.type, in.text, in.secret});
  }

  Reply reply;
  IBackend* backend = ctx ? ctx->GetBackend() : nullptr;
  // With no back end, the reply counts as undelivered with a failure text, which leads to the
  // throw below once outputs are written.
  if (!backend) {
    reply.delivered = false;
    reply.failure = ToGbk("没有连接后台服务");
  } else {
    try {
      reply = backend->Execute(envelope);
    } catch (const std::exception& e) {
      // The reply is reset so that nothing partly filled in by the failed call is read later.
      reply = Reply{};
      reply.delivered = false;
      reply.failure = ToGbk(std::string("后台调用失败：") + e.what());
    }
  }

  // An undelivered reply is recorded as code -1 together with its failure text.
  last_code_ = reply.delivered ? reply.return_code : -1;
  last_message_ = FromGbk(reply.delivered ? reply.message : reply.failure);
  last_dataset_.reset();
  if (reply.delivered && reply.has_dataset) {
    std::vector<std::string> fields;
    for (const auto& name : reply.dataset_fields) fields.push_back(FromGbk(name));
    // The dataset joins the context's database when there is one.
    auto dataset = std::make_shared<TJQDataset>(std::move(fields), ctx ? ctx->Database() : nullptr);
    for (const auto& row : reply.dataset_rows) {
      std::vector<std::string> cells;
      for (const auto& cell : row) cells.push_back(FromGbk(cell));
      dataset->AddRow(std::move(cells));
    }
    dataset->request_type = envelope.request_type;
    dataset->params = sent;
    dataset->return_code = reply.return_code;
    dataset->done = true;
    dataset->owner_class = owner_class;
    dataset->command_id = id_;
    last_dataset_ = dataset;
  }

  for (const auto& b : bindings_) {
    // Every binding other than Input that has a field is written back, whether or not the reply
    // was delivered.
    if (b.direction == TWVParamKind::Input || b.field.empty()) continue;
    TWVField& field = view.FieldByName(b.field);
    std::string packet = MapName(bind ? &bind->output_bindings : nullptr, b.param);
    // The return code and message are written even when nothing was delivered, as -1 and the
    // failure text.
    if (b.param == kReturnCode || packet == kPacketReturn) {
      field.SetString(std::to_string(last_code_));
    } else if (b.param == kReturnMessage || packet == kPacketMessage) {
      field.SetString(last_message_);
    } else if (!reply.delivered) {
      // Other outputs keep their old values when nothing came back.
      continue;
    } else if (packet == kPacketDataset || field.Def().type == TWVDataType::Object) {
      // The dataset goes to an object field even when it is null because the reply carried none.
      field.SetObject(last_dataset_);
    } else {
      auto it = reply.outputs.find(ToGbk(packet));
      // A field whose packet name is missing from the reply keeps its value.
      if (it != reply.outputs.end()) field.SetString(FromGbk(it->second));
    }
  }

  if (!reply.delivered) {
    throw ERequestFailed(last_message_.empty() ? "后台没有应答" : last_message_, -1, false);
  }
  // after_exec runs only when neither throw happens, after all fields have been written.
  if (check_return && last_code_ != 0) {
    throw ERequestFailed(
        last_message_.empty() ? "请求失败，返回码 " + std::to_string(last_code_) : last_message_,
        last_code_, true);
  }
  if (after_exec) after_exec(*this);
}

}  // namespace qn
