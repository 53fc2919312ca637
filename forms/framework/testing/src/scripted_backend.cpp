/*
 * Implements the scripted back end. Execute converts each GBK request envelope into a UTF-8
 * TranscriptEntry, tries the rules in insertion order, falls back to the in-memory tables through
 * AnswerFromTable, and otherwise returns an undelivered reply and counts it; every request is
 * appended to the transcript either way. Scripted replies stay in UTF-8 until ToReply converts
 * them to GBK as they are returned. Sent and WriteTranscript read the transcript back.
 */
#include "qntesting/scripted_backend.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "qnframework/text.h"
#include "qnframework/workview.h"

namespace qntesting {

ScriptedReply ScriptedReply::Ok(std::map<std::string, std::string> outputs) {
  ScriptedReply r;
  r.outputs = std::move(outputs);
  return r;
}

ScriptedReply ScriptedReply::Rows(std::vector<std::string> fields,
                                  std::vector<std::vector<std::string>> rows) {
  ScriptedReply r;
  r.has_dataset = true;
  r.fields = std::move(fields);
  r.rows = std::move(rows);
  return r;
}

ScriptedReply ScriptedReply::Refused(int code, std::string message) {
  ScriptedReply r;
  r.code = code;
  r.message = std::move(message);
  return r;
}

ScriptedReply ScriptedReply::Lost(std::string why) {
  ScriptedReply r;
  // A rule that answers with a lost reply still counts as answered in Execute and does not raise
  // Unanswered().
  r.deliver = false;
  r.failure = std::move(why);
  return r;
}

bool TranscriptEntry::Has(const std::string& name) const {
  return std::any_of(inputs.begin(), inputs.end(), [&](const auto& p) { return p.first == name; });
}

// The first input with that name wins; an absent input and an empty one both give "", which Has
// tells apart.
std::string TranscriptEntry::Input(const std::string& name) const {
  for (const auto& [k, v] : inputs) {
    if (k == name) return v;
  }
  return {};
}

bool TranscriptEntry::Secret(const std::string& name) const {
  return std::find(secret.begin(), secret.end(), name) != secret.end();
}

ScriptRule& ScriptedBackend::On(std::string command, std::vector<ScriptedReply> replies) {
  ScriptRule rule;
  rule.command = std::move(command);
  rule.replies = std::move(replies);
  rules_.push_back(std::move(rule));
  // The reference points into rules_, so it stays valid only until the next AddRule or On may grow
  // the vector.
  return rules_.back();
}

namespace {

// Every text field, including output names, field names and cells, is converted from UTF-8 to GBK.
qn::Reply ToReply(const ScriptedReply& s) {
  qn::Reply r;
  r.delivered = s.deliver;
  r.failure = qn::ToGbk(s.failure);
  r.return_code = s.code;
  r.message = qn::ToGbk(s.message);
  for (const auto& [k, v] : s.outputs) r.outputs[qn::ToGbk(k)] = qn::ToGbk(v);
  r.has_dataset = s.has_dataset;
  for (const auto& f : s.fields) r.dataset_fields.push_back(qn::ToGbk(f));
  for (const auto& row : s.rows) {
    std::vector<std::string> cells;
    for (const auto& c : row) cells.push_back(qn::ToGbk(c));
    r.dataset_rows.push_back(std::move(cells));
  }
  return r;
}

}  // namespace

bool ScriptedBackend::AnswerFromTable(const TranscriptEntry& request, qn::Reply& reply) {
  for (auto& t : tables_) {
    // An input name is mapped through `columns`, otherwise used as the column name itself; with
    // columns {"code":"C"} and fields ["C","N"], "code" gives 0, "N" gives 1 and "x" gives -1.
    auto column_of = [&t](const std::string& input) -> int {
      auto col = t.columns.count(input) ? t.columns.at(input) : input;
      auto it = std::find(t.fields.begin(), t.fields.end(), col);
      return it == t.fields.end() ? -1 : static_cast<int>(it - t.fields.begin());
    };
    // Tables are scanned in order and the first whose query or edit commands include the request
    // answers it.
    if (request.command == t.query || std::find(t.other_queries.begin(), t.other_queries.end(),
                                                request.command) != t.other_queries.end()) {
      std::vector<std::vector<std::string>> rows;
      for (const auto& row : t.rows) {
        // With filters ["N"], an empty or absent N returns all rows and N "a" returns only rows
        // whose N column is "a"; a filter naming no field is ignored.
        bool match = std::all_of(t.filters.begin(), t.filters.end(), [&](const std::string& input) {
          std::string value = request.Input(input);
          int col = column_of(input);
          return value.empty() || col < 0 || row[static_cast<size_t>(col)] == value;
        });
        if (match) rows.push_back(row);
      }
      reply = ToReply(ScriptedReply::Rows(t.fields, rows));
      return true;
    }
    std::string kind;
    if (!t.edit.empty() && request.command == t.edit) {
      kind = request.Input(t.kind_param);
    } else if (!t.add.empty() && request.command == t.add) {
      kind = "1";
    } else if (!t.change.empty() && request.command == t.change) {
      kind = "2";
    } else if (!t.remove.empty() && request.command == t.remove) {
      kind = "3";
    } else {
      continue;
    }
    // The row holds only the values the request carries; `carried` marks them so a change can
    // leave the other columns untouched.
    std::vector<std::string> row(t.fields.size());
    std::vector<bool> carried(t.fields.size());
    for (const auto& [name, value] : request.inputs) {
      int col = column_of(name);
      if (col < 0) continue;
      row[static_cast<size_t>(col)] = value;
      carried[static_cast<size_t>(col)] = true;
    }
    // Only key columns present in `fields` are compared; with no such key every row counts as the
    // same.
    auto same_key = [&](const std::vector<std::string>& other) {
      for (const auto& k : t.key) {
        auto it = std::find(t.fields.begin(), t.fields.end(), k);
        if (it == t.fields.end()) continue;
        size_t i = static_cast<size_t>(it - t.fields.begin());
        if (other[i] != row[i]) return false;
      }
      return true;
    };
    auto found = std::find_if(t.rows.begin(), t.rows.end(), same_key);
    // An add that finds the key is refused with code 1; otherwise the row is appended, with empty
    // strings in columns not carried.
    if (kind == "1") {
      if (found != t.rows.end()) {
        reply = ToReply(ScriptedReply::Refused(1, "记录已存在"));
        return true;
      }
      t.rows.push_back(row);
    } else if (kind == "2" || kind == "3") {
      if (found == t.rows.end()) {
        reply = ToReply(ScriptedReply::Refused(1, "记录不存在"));
        return true;
      }
      if (kind == "2") {
        // A change with fields [K,N,P] carrying only K and P keeps the stored N.
        for (size_t i = 0; i < row.size(); ++i) {
          if (carried[i]) (*found)[i] = row[i];
        }
      } else {
        t.rows.erase(found);
      }
    } else {
      // Any other kind, such as "4" or an empty value, is refused with code 1.
      reply = ToReply(ScriptedReply::Refused(1, "操作类别错误"));
      return true;
    }
    reply = ToReply(ScriptedReply::Ok());
    return true;
  }
  return false;
}

qn::Reply ScriptedBackend::Execute(const qn::RequestEnvelope& envelope) {
  TranscriptEntry entry;
  entry.command = qn::FromGbk(envelope.command_id);
  entry.function = envelope.request_type;
  entry.timeout_ms = envelope.timeout_ms;
  // A test-fixed clock takes precedence over the system clock.
  entry.time_ms = clock ? clock()
                        : std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  for (const auto& [k, v] : envelope.inputs)
    entry.inputs.emplace_back(qn::FromGbk(k), qn::FromGbk(v));
  for (const auto& name : envelope.secret_inputs) entry.secret.push_back(qn::FromGbk(name));

  qn::Reply reply;
  bool answered = false;
  for (auto& rule : rules_) {
    if (!rule.command.empty() && rule.command != entry.command) continue;
    if (rule.function != 0 && rule.function != entry.function) continue;
    // Every `when` pair must be present in the request with an equal value; an empty `when`
    // matches any request.
    bool inputs_match = std::all_of(rule.when.begin(), rule.when.end(), [&](const auto& w) {
      return entry.Has(w.first) && entry.Input(w.first) == w.second;
    });
    // A rule without replies is passed over so a later rule may answer.
    if (!inputs_match || rule.replies.empty()) continue;
    // With replies [A,B]: next 0 gives A and becomes 1, next 1 gives B and becomes 2, then
    // min(2,1) keeps giving B while next stays at 2.
    const ScriptedReply& s = rule.replies[std::min(rule.next, rule.replies.size() - 1)];
    if (rule.next < rule.replies.size()) ++rule.next;
    reply = ToReply(s);
    answered = true;
    break;
  }
  if (!answered) answered = AnswerFromTable(entry, reply);
  if (!answered) {
    ++unanswered_;
    // The reply is reset before it is marked undelivered and the command is named in the failure
    // text.
    reply = qn::Reply{};
    reply.delivered = false;
    reply.failure = qn::ToGbk("后台没有应答：" + entry.command);
  }
  entry.answered = answered;
  transcript_.push_back(std::move(entry));
  return reply;
}

std::vector<TranscriptEntry> ScriptedBackend::Sent(const std::string& command) const {
  std::vector<TranscriptEntry> out;
  for (const auto& e : transcript_) {
    if (e.command == command) out.push_back(e);
  }
  return out;
}

bool ScriptedBackend::WriteTranscript(const std::string& path) const {
  // Returns false when the file cannot be opened or any write fails; an existing file is
  // overwritten.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const auto& e : transcript_) {
    nlohmann::ordered_json line;
    line["command"] = e.command;
    line["function"] = e.function;
    // A zero timeout is left out of the line.
    if (e.timeout_ms) line["timeout"] = e.timeout_ms;
    nlohmann::ordered_json inputs = nlohmann::ordered_json::object();
    // Only non-empty secret inputs are masked, so an empty password still shows as empty.
    for (const auto& [k, v] : e.inputs) inputs[k] = e.Secret(k) && !v.empty() ? qn::kMaskedText : v;
    line["inputs"] = inputs;
    line["answered"] = e.answered;
    line["time"] = e.time_ms;
    // The replace handler puts replacement characters in place of invalid UTF-8 instead of
    // throwing.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return static_cast<bool>(out);
}

}  // namespace qntesting
