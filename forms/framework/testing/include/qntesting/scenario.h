// A scenario file (JSON, UTF-8) sets up everything a form needs to run
// without a real back end:
//   {
//     "title": "...", "today": "20070615", "login": {"#职工代码": "1001"},
//     "dictionary": {"-21": [["SHFE", "上期所"], ...]},
//     "database": {"host": "127.0.0.1", "port": 4000, "dest": 1, "func": 2, "pooled": 1},
//     "commands": [{"id": "...",
//                   "params": [["名称", "in|out|both", "string|integer|float|object"]],
//                   "binding": {"function": 847220, "kind": "query|processor", "timeout": 60000,
//                               "inputs": {"参数": "packet"}, "outputs": {"参数": "packet"}}}],
//     "rules": [{"command": "...", "function": 0, "when": {"参数": "值"},
//                "replies": [{"code": 0, "message": "", "outputs": {...},
//                             "dataset": {"fields": [...], "rows": [[...]]},
//                             "lost": "time-out"}]}],
//     "tables": [{"query": "..." or ["...", ...], "edit": "...", "kind": "操作类别",
//                 "add": "", "change": "", "delete": "", "columns": {"参数": "列"},
//                 "key": ["列"], "fields": ["列"], "rows": [[...]], "filters": ["参数"]}]
//   }
// "reply" may stand for a one-element "replies".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qnframework/command.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"

namespace qn {
class TFrameworkContext;
}

namespace qntesting {

// The largest scenario file read. A scenario scripts a few forms' commands
// and tables and stays within some kilobytes; 16 MB leaves room for large
// tables while a wrong file (a disk image, an endless device) is refused
// before it takes the machine's memory.
inline constexpr uint64_t kMaxScenarioFileBytes = 16u << 20;

// The deepest nesting of objects and arrays read, the outermost object being
// level 1. A scenario nests some seven levels (a table's rows in the list of
// tables); 64 leaves room for values kept whole (a reply's outputs). The
// reader copies and prints values by recursion, one stack frame a level, so
// a deeper file is refused while it is parsed (the parser itself does not
// recurse), before the stack is at stake: a file of 100,000 brackets fits in
// 200 KB.
inline constexpr int kMaxScenarioNesting = 64;

class Scenario {
 public:
  // Null with `error` set when the file cannot be read or parsed. The file
  // is read whole through the platform's file layer: only a regular file of
  // at most kMaxScenarioFileBytes (no folder, pipe or device) that nests at
  // most kMaxScenarioNesting levels. Errors of LoadFile read "path: cause".
  static std::unique_ptr<Scenario> LoadFile(const std::string& path, std::string& error);
  static std::unique_ptr<Scenario> LoadText(const std::string& json, std::string& error);

  // Installs the back end, dictionary, login values, date, title and database
  // description into the context. Command definitions live as long as the scenario.
  void Install(qn::TFrameworkContext& context);

  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  std::shared_ptr<MapDictionary> dictionary = std::make_shared<MapDictionary>();

 private:
  Scenario() : commands_("scenario") {}
  qn::TCommandModule commands_;
  std::string title_, today_;
  std::map<std::string, std::string> login_;
  bool has_database_ = false;
  std::string host_;
  int port_ = 0, dest_ = 0, func_ = 0, pooled_ = 0;
};

}  // namespace qntesting
