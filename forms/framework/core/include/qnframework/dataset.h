// Result rows of a request (TJQDataset), the data source a grid shows them
// through, and the back-end connection (THDatabase) that keeps the list of
// live datasets. Datasets also carry what the request behind them was, so a
// debug view can show it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qnframework/signal.h"
#include "qnframework/value.h"

namespace qn {

class THDatabase;

// One parameter of the request that filled a dataset, as sent.
struct THRPCParam {
  std::string name{};
  TWVDataType type = TWVDataType::String;
  std::string value{};  // text of the value
  bool secret = false;  // a password: views mask it
};

class TJQDataset {
 public:
  // A translator turns a stored value into the text shown for it (for
  // example a dictionary ID into its name).
  using DisplayText = std::function<std::string(const std::string& stored)>;

  explicit TJQDataset(std::vector<std::string> field_names = {},
                      std::shared_ptr<THDatabase> database = nullptr);
  ~TJQDataset();
  TJQDataset(const TJQDataset&) = delete;
  TJQDataset& operator=(const TJQDataset&) = delete;

  // Fields and rows.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const std::vector<std::string>& FieldNames() const { return fields_; }
  int FieldIndex(const std::string& name) const;  // -1 when absent
  void AddRow(std::vector<std::string> values);   // shorter rows are padded
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  const std::string& Cell(int row, int field) const;
  void SetCell(int row, int field, std::string value);

  // Cursor.
  void First() { cursor_ = 0; }
  void Next() {
    if (cursor_ < RecordCount()) ++cursor_;
  }
  bool Eof() const { return cursor_ >= RecordCount(); }
  int RecNo() const { return cursor_; }
  void MoveTo(int row);
  // Value of `name` at the cursor (empty text at the end or for an unknown field).
  std::string FieldAsString(const std::string& name) const;

  // Display translators per field; removing them shows the stored values.
  void SetDisplayText(const std::string& field, DisplayText translator);
  bool HasDisplayText(const std::string& field) const;
  void RemoveDisplayTexts();
  std::string DisplayOf(int row, int field) const;

  // The request behind the rows.
  int request_type = 0;
  std::vector<THRPCParam> params{};
  int return_code = 0;
  bool done = false;
  bool active = true;
  std::string owner_class{};  // class name of the form that owns it, empty when none
  std::string command_id{};

  // Told once, from the destructor.
  Signal<TJQDataset*> destroyed;

  std::shared_ptr<THDatabase> Database() const { return database_.lock(); }

 private:
  std::vector<std::string> fields_{};
  std::vector<std::vector<std::string>> rows_{};
  std::vector<DisplayText> translators_{};
  int cursor_ = 0;
  std::weak_ptr<THDatabase> database_{};
};

// What a grid is given: a dataset that can be swapped while the grid stays.
class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource() { destroyed.Emit(this); }
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  std::shared_ptr<TJQDataset> DataSet() const { return dataset_; }
  void SetDataSet(std::shared_ptr<TJQDataset> dataset) {
    dataset_ = std::move(dataset);
    changed.Emit();
  }
  Signal<> changed;
  // Told once, from the destructor.
  Signal<TDataSource*> destroyed;

 private:
  std::shared_ptr<TJQDataset> dataset_{};
};

// The back-end connection as the framework describes it, with the datasets
// that currently live on it.
class THDatabase {
 public:
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  uint16_t dest_no = 0;
  uint16_t func_no = 0;
  int pooled = 0;

  const std::vector<TJQDataset*>& Datasets() const { return datasets_; }

 private:
  friend class TJQDataset;
  std::vector<TJQDataset*> datasets_;
};

}  // namespace qn
