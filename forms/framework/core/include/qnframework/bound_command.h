// A command as one table row: its definition (parameter names, kinds, types)
// and its back-end binding (function number, packet field of each parameter)
// together, so a package's definition module and binding module read the same
// table and cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "qnframework/command.h"

namespace qn {

struct TBoundParam {
  std::string name{};
  std::string packet{};
  TWVParamKind kind = TWVParamKind::Input;
  TWVDataType type = TWVDataType::String;
};

struct TBoundCommand {
  std::string id{};
  std::string component{};  // the definition's component name
  TJQBindingKind kind = TJQBindingKind::Query;
  int function = 0;
  int timeout_ms = 0;
  std::vector<TBoundParam> params{};  // besides 返回码 (@Return) and 返回信息 (vsmess)

  TWVCommandTypeInfo Definition() const {
    TWVCommandTypeInfo info{id, {}};
    for (const auto& p : params) info.params.push_back({p.name, p.kind, p.type});
    info.params.push_back({"返回码", TWVParamKind::Output, TWVDataType::Integer});
    info.params.push_back({"返回信息", TWVParamKind::Output, TWVDataType::String});
    return info;
  }

  TJQWVBinding Binding() const {
    TJQWVBinding b;
    b.id = id;
    b.kind = kind;
    b.request_type = function;
    b.timeout_ms = timeout_ms;
    if (kind == TJQBindingKind::Processor) b.dataset_name = "Dataset";
    for (const auto& p : params) {
      if (p.kind != TWVParamKind::Output) b.input_bindings[p.name] = p.packet;
      if (p.kind != TWVParamKind::Input) b.output_bindings[p.name] = p.packet;
    }
    b.output_bindings["返回码"] = kPacketReturn;
    b.output_bindings["返回信息"] = kPacketMessage;
    return b;
  }
};

}  // namespace qn
