// A grid over a dataset: columns by packet field, with titles, dictionary
// entries (shown as texts) and formats. The current row follows the user's
// selection and moves the dataset's cursor.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "qnframework/dataset.h"

namespace qn {

struct TGridColumn {
  std::string field;  // packet field of the rows
  std::string title;
  std::string dictionary{};  // "-21": shown through the dictionary
  std::string format{};      // "currency" (2 decimals), "费率" (6 decimals), empty: as stored
};

class TDatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  void SetColumns(std::vector<TGridColumn> columns);
  void SetDataset(std::shared_ptr<TJQDataset> dataset);
  std::shared_ptr<TJQDataset> Dataset() const { return dataset_; }
  const std::vector<TGridColumn>& Columns() const { return columns_; }
  // Text shown in a cell (through translators, dictionaries and formats).
  std::string CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TGridColumn> columns_;
  std::shared_ptr<TJQDataset> dataset_;
  int token_ = 0;
};

class TDatasetGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDatasetGrid(QWidget* parent = nullptr);
  void SetColumns(std::vector<TGridColumn> columns) { model_.SetColumns(std::move(columns)); }
  void SetDataset(std::shared_ptr<TJQDataset> dataset);
  std::shared_ptr<TJQDataset> Dataset() const { return model_.Dataset(); }
  TDatasetModel& Model() { return model_; }
  int CurrentRow() const;  // -1 when none
  void SelectRow(int row);

 signals:
  void rowChanged(int row);

 private:
  TDatasetModel model_;
};

}  // namespace qn
