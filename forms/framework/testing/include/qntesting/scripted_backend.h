// A back end that answers from a script: ordered rules, the first that
// matches a request answers it. A rule names a command ID or a function
// number and, optionally, input values that must match; it answers with one
// reply or a sequence (consumed in order, the last one repeats). A request no
// rule answers gets no reply (a transport failure) and is counted. Every
// request is kept in a transcript.
//
// Replies of bound commands are written in packet terms (packet field names),
// so the binding tables are exercised; those of unbound commands in
// parameter terms. The script is written in UTF-8; the envelopes are GBK.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qnframework/backend.h"

namespace qntesting {

struct ScriptedReply {
  bool deliver = true;
  std::string failure{};  // when not delivered
  int code = 0;
  std::string message{};
  std::map<std::string, std::string> outputs{};
  bool has_dataset = false;
  std::vector<std::string> fields{};
  std::vector<std::vector<std::string>> rows{};

  static ScriptedReply Ok(std::map<std::string, std::string> outputs = {});
  static ScriptedReply Rows(std::vector<std::string> fields,
                            std::vector<std::vector<std::string>> rows);
  static ScriptedReply Refused(int code, std::string message);
  static ScriptedReply Lost(std::string why = "time-out");
};

struct ScriptRule {
  std::string command{};                      // empty: any command
  int function = 0;                           // 0: any function number
  std::map<std::string, std::string> when{};  // inputs that must match
  std::vector<ScriptedReply> replies{};
  size_t next = 0;
};

// An in-memory table for demos by hand: answers a query command with its rows
// and applies add, change and delete commands to them, so an added row shows
// after a re-query. Edits are told apart by `kind_param` ("1" add, "2" change,
// "3" delete) or by their own command IDs. A change keeps the columns the
// request does not carry. A query returns the rows whose columns match the
// non-empty values of its `filters` inputs (all rows when none is given).
// Further queries over the same rows (a key query beside a query by any
// column) answer the same way, so every view of the table shows an edit.
struct TableRule {
  std::string query{};
  std::vector<std::string> other_queries{};
  std::string edit{};  // one ID for all edits, with kind_param
  std::string kind_param = "操作类别";
  std::string add{}, change{}, remove{};         // or one ID each
  std::map<std::string, std::string> columns{};  // input name -> column
  std::vector<std::string> key{};                // columns identifying a row
  std::vector<std::string> fields{};             // columns of the rows
  std::vector<std::vector<std::string>> rows{};
  std::vector<std::string> filters{};  // query inputs that select rows
};

struct TranscriptEntry {
  std::string command{};  // UTF-8
  int function = 0;
  int timeout_ms = 0;
  std::vector<std::pair<std::string, std::string>> inputs{};  // UTF-8, as sent
  std::vector<std::string> secret{};  // inputs that hold a password (masked when written)
  bool answered = true;
  int64_t time_ms = 0;  // when it was sent, milliseconds since the epoch

  bool Has(const std::string& name) const;
  std::string Input(const std::string& name) const;  // empty when absent
  bool Secret(const std::string& name) const;
};

class ScriptedBackend : public qn::IBackend {
 public:
  void AddRule(ScriptRule rule) { rules_.push_back(std::move(rule)); }
  // Shorthands: one rule for a command ID with its replies.
  ScriptRule& On(std::string command, std::vector<ScriptedReply> replies = {ScriptedReply::Ok()});
  void AddTable(TableRule table) {
    for (auto& row : table.rows) row.resize(table.fields.size());  // short rows padded
    tables_.push_back(std::move(table));
  }
  const std::vector<TableRule>& Tables() const { return tables_; }

  qn::Reply Execute(const qn::RequestEnvelope& envelope) override;

  const std::vector<TranscriptEntry>& Transcript() const { return transcript_; }
  std::vector<TranscriptEntry> Sent(const std::string& command) const;
  int Unanswered() const { return unanswered_; }
  void ClearTranscript() {
    transcript_.clear();
    unanswered_ = 0;
  }
  // One JSON object per line: command, function, timeout, inputs, answered,
  // time. Passwords are masked, as the debug views mask them.
  bool WriteTranscript(const std::string& path) const;

  // The clock that stamps transcript entries (milliseconds since the epoch);
  // tests may fix it.
  std::function<int64_t()> clock;

 private:
  bool AnswerFromTable(const TranscriptEntry& request, qn::Reply& reply);
  std::vector<ScriptRule> rules_{};
  std::vector<TableRule> tables_{};
  std::vector<TranscriptEntry> transcript_{};
  int unanswered_ = 0;
};

}  // namespace qntesting
