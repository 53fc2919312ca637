/*
 * Turns a scenario JSON document into a Scenario. LoadFile reads the file through the platform
 * layer and hands the text to LoadText, which parses it under a nesting limit and copies title,
 * date, login values, dictionary entries, database settings, command definitions and bindings,
 * scripted rules and tables into the scenario's members, its ScriptedBackend and its
 * MapDictionary. The anonymous helpers convert JSON leniently, so a missing or wrongly shaped
 * section becomes empty. Any JSON access error raised while copying ends the load with a null
 * result and a message in `error`. Install afterwards pushes the collected state into a framework
 * context.
 */
#include "qntesting/scenario.h"

#include <nlohmann/json.hpp>

#include "platform/file_system.h"
#include "qnframework/context.h"
#include "qnframework/dataset.h"

namespace qntesting {
namespace {

using nlohmann::json;

// Strings come out unquoted and null as empty; any other value becomes its compact JSON text, so
// the number 4000 gives "4000" and an object keeps its whole JSON form.
std::string Text(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return {};
  return j.dump();
}

// A non-object yields an empty map; each value passes through Text.
std::map<std::string, std::string> TextMap(const json& j) {
  std::map<std::string, std::string> m;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = Text(it.value());
  }
  return m;
}

std::vector<std::string> TextList(const json& j) {
  std::vector<std::string> v;
  if (j.is_array()) {
    for (const auto& e : j) v.push_back(Text(e));
  }
  return v;
}

// Each element goes through TextList, so a non-array row becomes an empty row; padding to the
// field count happens later.
std::vector<std::vector<std::string>> Rows(const json& j) {
  std::vector<std::vector<std::string>> rows;
  if (j.is_array()) {
    for (const auto& r : j) rows.push_back(TextList(r));
  }
  return rows;
}

// An unknown or empty type name falls back to String, just as KindOf below falls back to Input.
qn::TWVDataType TypeOf(const std::string& name) {
  if (name == "integer") return qn::TWVDataType::Integer;
  if (name == "float") return qn::TWVDataType::Float;
  if (name == "object") return qn::TWVDataType::Object;
  return qn::TWVDataType::String;
}

qn::TWVParamKind KindOf(const std::string& name) {
  if (name == "out") return qn::TWVParamKind::Output;
  if (name == "both") return qn::TWVParamKind::Both;
  return qn::TWVParamKind::Input;
}

// Thrown by the parser at the first object or array deeper than
// kMaxScenarioNesting: parsing stops there.
struct NestedTooDeep {};

// The parser keeps its own stack of open values and does not recurse; the
// callback refuses a value that opens one level too deep, so no deeper value
// ever exists.
json ParseWithinNestingLimit(const std::string& text) {
  // The callback's depth counts the values already enclosing the one that opens: with the limit at
  // 64, an object opening at depth 63 is level 64 and is kept, while one opening at depth 64 would
  // be level 65 and throws. Returning true keeps every value.
  return json::parse(text, [](int enclosing, json::parse_event_t event, json&) {
    const bool opens =
        event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && enclosing >= kMaxScenarioNesting) throw NestedTooDeep{};
    return true;
  });
}

ScriptedReply ReplyOf(const json& j) {
  ScriptedReply r;
  // A "lost" key overrides the rest of the reply: its code, message, outputs and dataset are not
  // read.
  if (j.contains("lost")) return ScriptedReply::Lost(Text(j["lost"]));
  // value() throws when the key is present with an incompatible type; LoadText reports that as
  // "not well formed".
  r.code = j.value("code", 0);
  r.message = Text(j.value("message", json()));
  r.outputs = TextMap(j.value("outputs", json::object()));
  // The mere presence of "dataset", even as an empty object, marks the reply as carrying a
  // dataset, possibly with no fields or rows.
  if (j.contains("dataset")) {
    r.has_dataset = true;
    r.fields = TextList(j["dataset"].value("fields", json::array()));
    r.rows = Rows(j["dataset"].value("rows", json::array()));
  }
  return r;
}

}  // namespace

std::unique_ptr<Scenario> Scenario::LoadFile(const std::string& path, std::string& error) {
  platform::WholeFileRequest request;
  request.max_size = kMaxScenarioFileBytes;
  std::string text;
  platform::FileError failure;
  if (platform::ReadWholeFile(platform::CurrentFileSystem(), path, request, &text, &failure) !=
      platform::WholeFileResult::kRead) {
    // Read failures keep the FileError's own message; only errors from LoadText get the path
    // prefixed below.
    error = failure.Message();
    return nullptr;
  }
  std::unique_ptr<Scenario> scenario = LoadText(text, error);
  if (!scenario) error = path + ": " + error;
  return scenario;
}

std::unique_ptr<Scenario> Scenario::LoadText(const std::string& text, std::string& error) {
  json doc;
  try {
    doc = ParseWithinNestingLimit(text);
  } catch (const NestedTooDeep&) {
    error = "scenario nests deeper than " + std::to_string(kMaxScenarioNesting) +
            " levels of objects and arrays";
    return nullptr;
  } catch (const std::exception& e) {
    error = std::string("scenario is not valid JSON: ") + e.what();
    return nullptr;
  }
  // A top-level array or scalar parses as JSON but is refused here.
  if (!doc.is_object()) {
    error = "scenario must be a JSON object";
    return nullptr;
  }
  // The constructor is private, so the object is created with new inside this member.
  std::unique_ptr<Scenario> s(new Scenario());
  try {
    s->title_ = Text(doc.value("title", json()));
    s->today_ = Text(doc.value("today", json()));
    s->login_ = TextMap(doc.value("login", json::object()));
    const json dictionary = doc.value("dictionary", json::object());
    // Each entry name goes through ParseEntryName (for example "-21"); a name it refuses aborts
    // the whole load with no scenario returned.
    for (auto& [entry, items] : dictionary.items()) {
      std::vector<qn::TDictItem> list;
      // at(0) and at(1) throw on an item that is not an array of at least two elements; the outer
      // handler reports it.
      for (const auto& item : items) list.push_back({Text(item.at(0)), Text(item.at(1))});
      int number = 0;
      bool with_empty = false;
      if (!qn::TDataDictionary::ParseEntryName(entry, number, with_empty)) {
        error = "bad dictionary entry " + entry;
        return nullptr;
      }
      s->dictionary->Set(number, std::move(list));
    }
    if (doc.contains("database")) {
      const json& d = doc["database"];
      s->has_database_ = true;
      s->host_ = Text(d.value("host", json("127.0.0.1")));
      s->port_ = d.value("port", 0);
      s->dest_ = d.value("dest", 0);
      s->func_ = d.value("func", 0);
      s->pooled_ = d.value("pooled", 0);
    }
    for (const auto& c : doc.value("commands", json::array())) {
      qn::TWVCommandTypeInfo info;
      info.id = Text(c.at("id"));
      for (const auto& p : c.value("params", json::array())) {
        // A parameter given as a one-element array defaults to an input of string type.
        info.params.push_back({Text(p.at(0)), KindOf(p.size() > 1 ? Text(p.at(1)) : "in"),
                               TypeOf(p.size() > 2 ? Text(p.at(2)) : "string")});
      }
      // A command without parameters is not defined, but it can still receive a binding below.
      if (!info.params.empty()) s->commands_.Define(info);
      if (c.contains("binding")) {
        const json& b = c["binding"];
        qn::TJQWVBinding binding;
        binding.id = info.id;
        // Any kind other than "processor", including an absent one, binds as a query.
        binding.kind = Text(b.value("kind", json("query"))) == "processor"
                           ? qn::TJQBindingKind::Processor
                           : qn::TJQBindingKind::Query;
        binding.request_type = b.value("function", 0);
        binding.timeout_ms = b.value("timeout", 0);
        binding.input_bindings = TextMap(b.value("inputs", json::object()));
        binding.output_bindings = TextMap(b.value("outputs", json::object()));
        s->commands_.Bind(std::move(binding));
      }
    }
    for (const auto& r : doc.value("rules", json::array())) {
      ScriptRule rule;
      rule.command = Text(r.value("command", json()));
      rule.function = r.value("function", 0);
      rule.when = TextMap(r.value("when", json::object()));
      // "reply" is taken first and "replies" appended after it, so both may be given; a rule with
      // neither answers with a plain Ok.
      if (r.contains("reply")) rule.replies.push_back(ReplyOf(r["reply"]));
      for (const auto& reply : r.value("replies", json::array()))
        rule.replies.push_back(ReplyOf(reply));
      if (rule.replies.empty()) rule.replies.push_back(ScriptedReply::Ok());
      s->backend->AddRule(std::move(rule));
    }
    for (const auto& t : doc.value("tables", json::array())) {
      TableRule table;
      // "query": one command, or a list whose first is the main query.
      const json query = t.value("query", json());
      if (query.is_array()) {
        std::vector<std::string> queries = TextList(query);
        if (!queries.empty()) {
          table.query = queries.front();
          // The remaining list items become other_queries; an empty list leaves query empty.
          table.other_queries.assign(queries.begin() + 1, queries.end());
        }
      } else {
        table.query = Text(query);
      }
      table.edit = Text(t.value("edit", json()));
      // kind_param keeps its default from TableRule unless "kind" is given.
      if (t.contains("kind")) table.kind_param = Text(t["kind"]);
      table.add = Text(t.value("add", json()));
      table.change = Text(t.value("change", json()));
      table.remove = Text(t.value("delete", json()));
      table.columns = TextMap(t.value("columns", json::object()));
      table.key = TextList(t.value("key", json::array()));
      table.fields = TextList(t.value("fields", json::array()));
      table.rows = Rows(t.value("rows", json::array()));
      table.filters = TextList(t.value("filters", json::array()));
      // Short rows are padded and long rows cut to the field count, so every row can be indexed by
      // any field's column.
      for (auto& row : table.rows) row.resize(table.fields.size());
      s->backend->AddTable(std::move(table));
    }
  } catch (const std::exception& e) {
    error = std::string("scenario is not well formed: ") + e.what();
    return nullptr;
  }
  return s;
}

void Scenario::Install(qn::TFrameworkContext& context) {
  // Login values, date and title are applied next; an empty date or title leaves the context's
  // value as it was.
  context.SetBackend(backend);
  context.Dictionary().SetProvider(dictionary);
  for (const auto& [k, v] : login_) context.SetParamData(k, v);
  if (!today_.empty()) context.SetToday(today_);
  if (!title_.empty()) context.application_title = title_;
  if (has_database_) {
    auto& db = *context.Database();
    db.host = host_;
    db.port = static_cast<uint16_t>(port_);
    db.dest_no = static_cast<uint16_t>(dest_);
    db.func_no = static_cast<uint16_t>(func_);
    db.pooled = pooled_;
  }
}

}  // namespace qntesting
