/*
 * Adds a tree to the parameter-setting form, built from a dataset in which each row names its own
 * ID and its parent's ID. The constructor puts the tree and the grid side by side in a splitter
 * and adds a refresh button. BuildTree links each row to the first row holding its parent's ID,
 * places rows depth-first from the roots and attaches a TTreeNodeInfoData to each node. The node
 * data lives in node_data_ and is reached through a raw pointer stored in each item, so it stays
 * valid only until the next BuildTree. The tree's minimum width follows its widest visible name.
 */
#include "qnframeworkqt/tree_template.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

#include "qnframework/dataset.h"

namespace qn {
namespace {
constexpr int kDataRole = Qt::UserRole + 1;
// Beyond this width the tree scrolls sideways instead of squeezing the grid.
constexpr int kWidestTree = 400;
}

TfaSMSetTreeParamsTemp::TfaSMSetTreeParamsTemp(QWidget* parent) : TfaqhSetParamsTemp(parent) {
  TreeView = new QTreeWidget(tsQuery);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  auto* splitter = new QSplitter(Qt::Horizontal, tsQuery);
  // replaceWidget returns the layout item that held the grid, which the layout no longer owns.
  delete tsQuery->layout()->replaceWidget(Grid, splitter);  // the old item is ours
  splitter->addWidget(TreeView);
  splitter->addWidget(Grid);
  splitter->setStretchFactor(0, 1);
  // The tree gets one part of the extra width for every three parts given to the grid.
  splitter->setStretchFactor(1, 3);
  btnRefreshTree = new QPushButton(QString::fromUtf8("刷新树"), tsQuery);
  btnRefreshTree->setObjectName("btnRefreshTree");
  // Index 1 comes after the row's leading stretch, so the refresh button comes first among the
  // buttons.
  QueryButtons->insertWidget(1, btnRefreshTree);
  chkExpandTree = new QCheckBox(QString::fromUtf8("展开全部"), tsQuery);
  chkExpandTree->setObjectName("chkExpandTree");
  // Hidden, but its checked state still decides whether BuildTree expands every node.
  chkExpandTree->hide();
  connect(btnRefreshTree, &QPushButton::clicked, this, [this] { BuildTree(tree_dataset_); });
  connect(TreeView, &QTreeWidget::itemExpanded, this, [this] { FitTreeToNames(); });
}

void TfaSMSetTreeParamsTemp::BuildTree(std::shared_ptr<TJQDataset> dataset) {
  TreeView->clear();
  node_data_.clear();
  tree_dataset_ = dataset;
  if (!dataset) return;
  const TTreeSettings& s = TreeSettings;
  int id_col = dataset->FieldIndex(s.id_field);
  int caption_col = dataset->FieldIndex(s.caption_field);
  int parent_col = dataset->FieldIndex(s.parent_field);
  // Without an ID column no node is built, and the tree stays empty.
  if (id_col < 0) return;
  const int n = dataset->RecordCount();
  auto cell = [&](int row, int col) { return col < 0 ? std::string() : dataset->Cell(row, col); };
  std::map<std::string, int> first_row;  // ID -> first row holding it
  // emplace keeps the first row for a duplicated ID, so all children of that ID hang under that
  // one row.
  for (int r = 0; r < n; ++r) first_row.emplace(cell(r, id_col), r);
  std::vector<int> parent(static_cast<size_t>(n), -1);
  for (int r = 0; r < n; ++r) {
    auto it = first_row.find(cell(r, parent_col));
    // A row that names itself as its parent, or whose parent ID matches no row, becomes a root.
    if (it != first_row.end() && it->second != r) parent[static_cast<size_t>(r)] = it->second;
  }
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    if (parent[static_cast<size_t>(r)] >= 0) children[static_cast<size_t>(parent[static_cast<size_t>(r)])].push_back(r);
  }
  std::vector<QTreeWidgetItem*> items(static_cast<size_t>(n), nullptr);
  std::function<void(int, QTreeWidgetItem*, int)> place = [&](int r, QTreeWidgetItem* under, int depth) {
    auto data = std::make_unique<TTreeNodeInfoData>();
    data->id = cell(r, id_col);
    data->parent_id = cell(r, parent_col);
    data->caption = cell(r, caption_col);
    data->level = s.root_level + depth;
    auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(TreeView);
    item->setText(0, Q(data->caption));
    item->setData(0, kDataRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(data.get())));
    node_data_.push_back(std::move(data));
    items[static_cast<size_t>(r)] = item;
    for (int c : children[static_cast<size_t>(r)]) {
      // Each row is placed only once. In a loop A→B→A, the second pass places A as a root and B
      // under it, and the walk stops there because A is already placed.
      if (!items[static_cast<size_t>(c)]) place(c, item, depth + 1);  // a loop ends here
    }
  };
  for (int r = 0; r < n; ++r) {
    if (parent[static_cast<size_t>(r)] < 0) place(r, nullptr, 0);
  }
  // Rows left over sit on a loop of parents: the first of each loop becomes a root.
  for (int r = 0; r < n; ++r) {
    if (!items[static_cast<size_t>(r)]) place(r, nullptr, 0);
  }
  if (chkExpandTree->isChecked()) TreeView->expandAll();
  FitTreeToNames();
}

void TfaSMSetTreeParamsTemp::FitTreeToNames() {
  // The cast reaches a member that is public in QAbstractItemView but protected in QTreeView.
  int names = static_cast<QAbstractItemView*>(TreeView)->sizeHintForColumn(0);  // protected in QTreeView
  int needed = names + 2 * TreeView->frameWidth() + TreeView->verticalScrollBar()->sizeHint().width();
  // The needed width is the names plus both frame edges plus a scroll bar: 250 + 2×1 + 17 gives
  // 269. It is capped at kWidestTree.
  TreeView->setMinimumWidth(std::min(needed, kWidestTree));
}

const TTreeNodeInfoData* TfaSMSetTreeParamsTemp::NodeData(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  // The pointer refers to an element of node_data_ and is valid only until the next BuildTree
  // clears that vector.
  return reinterpret_cast<const TTreeNodeInfoData*>(node->data(0, kDataRole).value<quintptr>());
}

const TTreeNodeInfoData* TfaSMSetTreeParamsTemp::SelectedData() const {
  return NodeData(TreeView->currentItem());
}

QTreeWidgetItem* TfaSMSetTreeParamsTemp::FindNode(const std::string& id) const {
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
    // Searches depth-first from each top-level item in order and returns the first node with the
    // ID.
    if (NodeData(item)->id == id) return item;
    for (int i = 0; i < item->childCount(); ++i) {
      if (auto* found = walk(item->child(i))) return found;
    }
    return nullptr;
  };
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    if (auto* found = walk(TreeView->topLevelItem(i))) return found;
  }
  return nullptr;
}

QTreeWidgetItem* TfaSMSetTreeParamsTemp::NodeOfWorkView() {
  TWVField* field = WorkView.FindField(TreeSettings.view_id_field);
  // Returns null when the work view lacks the ID field or no node carries its value.
  return field ? FindNode(field->GetAsString()) : nullptr;
}

void TfaSMSetTreeParamsTemp::SetStatus(Kind kind) {
  switch (kind) {
    case kAdd: DoAdd(); break;
    case kChange: DoChange(); break;
    case kDelete: DoDelete(); break;
    // Any other kind cancels editing and returns to the query page.
    default: btnCancelClick(); break;
  }
}

void TfaSMSetTreeParamsTemp::CheckReturnData(TWVRequest& request) {
  if (request.LastReturnCode() != 0) {
    // Throwing lets Dispatch report the request's own message and code as an error.
    throw ERequestFailed(request.LastMessage(), request.LastReturnCode(), true);
  }
}

}  // namespace qn
