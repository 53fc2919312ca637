/*
 * Holds a table of string cells under a fixed list of field names, with a cursor row and an
 * optional display translator per field. A dataset built with a database adds itself to that
 * database's list and removes itself when destroyed, then emits destroyed. It holds the database
 * only weakly, so a database that is already gone is skipped. Reading a cell out of range yields
 * an empty string, while writing one out of range throws.
 */
#include "qnframework/dataset.h"

#include <algorithm>
#include <stdexcept>

namespace qn {
namespace {
const std::string kEmpty;
}

TJQDataset::TJQDataset(std::vector<std::string> field_names, std::shared_ptr<THDatabase> database)
    : fields_(std::move(field_names)), translators_(fields_.size()), database_(database) {
  if (database) database->datasets_.push_back(this);
}

TJQDataset::~TJQDataset() {
  // The lock fails once the database is destroyed, and then there is no list left to remove this
  // dataset from.
  if (auto db = database_.lock()) std::erase(db->datasets_, this);
  destroyed.Emit(this);
}

int TJQDataset::FieldIndex(const std::string& name) const {
  auto it = std::find(fields_.begin(), fields_.end(), name);
  // An unknown name gives -1, which Cell and the display-text methods treat as out of range. With
  // duplicate names, the first match wins.
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

void TJQDataset::AddRow(std::vector<std::string> values) {
  // Every row is padded with empty strings or cut to exactly FieldCount cells, which Cell relies
  // on when it indexes. For example, with 3 fields, {"a"} is stored as {"a","",""}.
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
}

const std::string& TJQDataset::Cell(int row, int field) const {
  // This returns a reference to a static empty string, so the caller always gets a reference that
  // stays valid, even for the -1 that FieldIndex gives.
  if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) return kEmpty;
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(field)];
}

void TJQDataset::SetCell(int row, int field, std::string value) {
  if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) {
    throw std::out_of_range("dataset cell out of range");
  }
  rows_[static_cast<size_t>(row)][static_cast<size_t>(field)] = std::move(value);
}

// The cursor may equal RecordCount, one past the last row, where FieldAsString reads empty. With
// no rows, the cursor becomes 0.
void TJQDataset::MoveTo(int row) { cursor_ = std::clamp(row, 0, RecordCount()); }

std::string TJQDataset::FieldAsString(const std::string& name) const {
  return Cell(cursor_, FieldIndex(name));
}

void TJQDataset::SetDisplayText(const std::string& field, DisplayText translator) {
  int i = FieldIndex(field);
  // A translator for an unknown field is dropped without notice.
  if (i >= 0) translators_[static_cast<size_t>(i)] = std::move(translator);
}

bool TJQDataset::HasDisplayText(const std::string& field) const {
  int i = FieldIndex(field);
  return i >= 0 && static_cast<bool>(translators_[static_cast<size_t>(i)]);
}

void TJQDataset::RemoveDisplayTexts() {
  for (auto& t : translators_) t = nullptr;
}

std::string TJQDataset::DisplayOf(int row, int field) const {
  const std::string& stored = Cell(row, field);
  // The bounds are checked again because translators_ is indexed directly. A field out of range
  // returns Cell's empty string, untranslated.
  if (field >= 0 && field < FieldCount() && translators_[static_cast<size_t>(field)]) {
    return translators_[static_cast<size_t>(field)](stored);
  }
  return stored;
}

}  // namespace qn
