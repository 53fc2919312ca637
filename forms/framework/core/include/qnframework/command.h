// Command definitions (TWVCommandTypeInfo), back-end bindings (TJQWVQuery,
// TJQWVProcessor) and the command modules that bring them in. Everything a
// module adds to the registry is withdrawn when the module goes away.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qnframework/value.h"

namespace qn {

enum class TWVParamKind { Input, Output, Both };

struct TWVCommandParam {
  std::string name{};
  TWVParamKind kind = TWVParamKind::Input;
  TWVDataType type = TWVDataType::String;
};

struct TWVCommandTypeInfo {
  std::string id{};
  std::vector<TWVCommandParam> params{};
  const TWVCommandParam* Param(const std::string& name) const;
};

enum class TJQBindingKind { Query, Processor };

// Packet field names with a meaning of their own in output bindings.
inline constexpr const char* kPacketDataset = "@Dataset";
inline constexpr const char* kPacketReturn = "@Return";
inline constexpr const char* kPacketMessage = "vsmess";

struct TJQWVBinding {
  std::string id{};
  TJQBindingKind kind = TJQBindingKind::Query;
  int request_type = 0;                                  // back-end function number
  int timeout_ms = 0;                                    // 0 = the back end's default
  std::map<std::string, std::string> input_bindings{};   // parameter -> packet field
  std::map<std::string, std::string> output_bindings{};  // parameter -> packet field
  std::string dataset_name{};                            // a processor's JQDataset
};

// Lookup of every command the loaded packages (and the host) define.
class TCommandRegistry {
 public:
  static TCommandRegistry& Instance();

  const TWVCommandTypeInfo* FindDefinition(const std::string& id) const;
  const TJQWVBinding* FindBinding(const std::string& id) const;
  std::vector<std::string> CommandIds() const;  // sorted, definitions and bindings

  // Low level; modules call these. Returns false when the ID is already taken.
  bool AddDefinition(const void* owner, TWVCommandTypeInfo info);
  bool AddBinding(const void* owner, TJQWVBinding binding);
  void Withdraw(const void* owner);
  // Everything added while the package `package` was loading.
  void WithdrawPackage(const void* package);

 private:
  struct DefEntry {
    const void* owner;
    const void* package;
    TWVCommandTypeInfo info;
  };
  struct BindEntry {
    const void* owner;
    const void* package;
    TJQWVBinding binding;
  };
  std::map<std::string, DefEntry> definitions_{};
  std::map<std::string, BindEntry> bindings_{};
};

// Base of the command data modules: a package creates each once at load; the
// definitions (…Def) and bindings (…Imp) it adds live until it is destroyed.
class TCommandModule {
 public:
  explicit TCommandModule(std::string name) : name_(std::move(name)) {}
  virtual ~TCommandModule();
  TCommandModule(const TCommandModule&) = delete;
  TCommandModule& operator=(const TCommandModule&) = delete;

  const std::string& Name() const { return name_; }
  // Return false (and log) when the ID is already defined or bound elsewhere.
  bool Define(TWVCommandTypeInfo info);
  bool Bind(TJQWVBinding binding);

 private:
  std::string name_{};
};

// Definition helpers: every command has 返回码 (integer) and 返回信息.
TWVCommandParam In(std::string name, TWVDataType type = TWVDataType::String);
TWVCommandParam Out(std::string name, TWVDataType type = TWVDataType::String);
std::vector<TWVCommandParam> WithReturnPair(std::vector<TWVCommandParam> params);

}  // namespace qn
