/*
 * Shows a dataset as a read-only table with row selection. TDatasetModel turns the dataset's cells
 * into display text using its column list, and TDatasetGrid owns that model. The grid installs
 * dictionary display handlers on each dataset it is given and moves the dataset's cursor to follow
 * the current row. Every change of columns or dataset resets the model, which in turn resizes the
 * columns to their contents.
 */
#include "qnframeworkqt/grid.h"

#include <QHeaderView>

#include "qnframework/context.h"
#include "qnframeworkqt/frame.h"

namespace qn {
namespace {

// Sized to contents, a section leaves half a character of air on either side
// of its title: a title that just fits touches the section lines, and with a
// slightly wider font it is elided.
class TGridHeader : public QHeaderView {
 public:
  explicit TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
  }

 protected:
  QSize sectionSizeFromContents(int logical_index) const override {
    QSize size = QHeaderView::sectionSizeFromContents(logical_index);
    // Half a character on each side adds up to one whole character's advance in total.
    size.rwidth() += fontMetrics().horizontalAdvance(QChar(0x4E2D));  // one Chinese character
    return size;
  }
};

}  // namespace

void TDatasetModel::SetColumns(std::vector<TGridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

void TDatasetModel::SetDataset(std::shared_ptr<TJQDataset> dataset) {
  beginResetModel();
  if (dataset_) dataset_->destroyed.Disconnect(token_);
  dataset_ = std::move(dataset);
  endResetModel();
}

std::string TDatasetModel::CellText(int row, int column) const {
  // An out-of-range column, a missing dataset or a column whose field the dataset lacks all give
  // an empty cell.
  if (!dataset_ || column < 0 || column >= static_cast<int>(columns_.size())) return {};
  const TGridColumn& c = columns_[static_cast<size_t>(column)];
  int field = dataset_->FieldIndex(c.field);
  if (field < 0) return {};
  // The text is resolved in this order: the dataset's display handler, then the dictionary text
  // for the stored ID, then the fixed-point format, then the stored text unchanged.
  if (dataset_->HasDisplayText(c.field)) return dataset_->DisplayOf(row, field);
  std::string stored = dataset_->Cell(row, field);
  if (!c.dictionary.empty() && Context()) return Context()->Dictionary().TextOf(c.dictionary, stored);
  double v = 0;
  // Only the two named formats are reformatted, and only when the stored text parses as a number,
  // with two decimals for currency and six for the other. Text that does not parse is shown as
  // stored.
  if (!stored.empty() && (c.format == "currency" || c.format == "费率") && ParseFloat(stored, v)) {
    return FloatToFixed(v, 15, c.format == "currency" ? 2 : 6);
  }
  return stored;
}

int TDatasetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !dataset_ ? 0 : dataset_->RecordCount();
}

int TDatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return Q(CellText(index.row(), index.column()));
  if (role == Qt::TextAlignmentRole) {
    const auto& c = columns_[static_cast<size_t>(index.column())];
    // A column with any format is right-aligned, so its numbers line up on their last digits.
    if (!c.format.empty()) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal && section < static_cast<int>(columns_.size())) {
    return Q(columns_[static_cast<size_t>(section)].title);
  }
  // Row headers count from 1 rather than from the 0-based row index.
  if (orientation == Qt::Vertical) return section + 1;
  return {};
}

TDatasetGrid::TDatasetGrid(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new TGridHeader(this));
  setModel(&model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  verticalHeader()->setDefaultSectionSize(22);
  horizontalHeader()->setStretchLastSection(true);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            int row = current.isValid() ? current.row() : -1;
            // The dataset's cursor follows the selection; rowChanged is still emitted with -1 when
            // no row is current.
            if (auto ds = model_.Dataset(); ds && row >= 0) ds->MoveTo(row);
            emit rowChanged(row);
          });
  // Titles show whole from the start, before any rows arrive.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { resizeColumnsToContents(); });
}

void TDatasetGrid::SetDataset(std::shared_ptr<TJQDataset> dataset) {
  // Dictionary columns show their texts through the dataset's display
  // handlers, as the stored values would otherwise be IDs.
  if (dataset) {
    for (const auto& c : model_.Columns()) {
      // A handler the dataset already has is kept, so handlers set by the caller take precedence
      // over the dictionary lookup.
      if (c.dictionary.empty() || dataset->HasDisplayText(c.field)) continue;
      std::string entry = c.dictionary;
      dataset->SetDisplayText(c.field, [entry](const std::string& stored) {
        return Context() ? Context()->Dictionary().TextOf(entry, stored) : stored;
      });
    }
  }
  model_.SetDataset(std::move(dataset));  // resizes the columns to the rows
  // Selecting the first row moves the dataset's cursor to it and emits rowChanged.
  if (model_.rowCount() > 0) SelectRow(0);
  horizontalHeader()->setStretchLastSection(true);
}

int TDatasetGrid::CurrentRow() const {
  QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TDatasetGrid::SelectRow(int row) {
  // Out-of-range rows are ignored, including -1 and any row of an empty grid.
  if (row < 0 || row >= model_.rowCount()) return;
  selectionModel()->setCurrentIndex(model_.index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace qn
