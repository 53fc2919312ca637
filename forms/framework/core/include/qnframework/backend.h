// The back end as the framework reaches it: one synchronous call per request.
// Texts in an envelope and a reply are GBK: this is where they leave the
// program. Inputs are named by packet field when the command is bound, else
// by parameter name; replies likewise.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qn {

struct RequestEnvelope {
  std::string command_id{};   // GBK
  int request_type = 0;     // function number, 0 when the command is not bound
  int timeout_ms = 0;
  // In the order of the command's definition, when it has one.
  std::vector<std::pair<std::string, std::string>> inputs{};  // name -> value text, GBK
  // Names (as in `inputs`) of the inputs that hold a password: whatever logs
  // or shows a request masks their values.
  std::vector<std::string> secret_inputs{};
};

struct Reply {
  bool delivered = true;       // false: no reply (transport failure, time-out)
  std::string failure{};         // why it was not delivered, GBK
  int return_code = 0;
  std::string message{};         // GBK
  std::map<std::string, std::string> outputs{};  // name -> value text, GBK
  bool has_dataset = false;
  std::vector<std::string> dataset_fields{};
  std::vector<std::vector<std::string>> dataset_rows{};  // GBK
};

class IBackend {
 public:
  virtual ~IBackend() = default;
  virtual Reply Execute(const RequestEnvelope& envelope) = 0;
};

}  // namespace qn
