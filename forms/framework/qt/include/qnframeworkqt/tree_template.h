// TfaSMSetTreeParamsTemp: the parameter-setting template with a record tree
// beside the result grid. BuildTree makes the tree from a dataset (node
// caption, node ID and parent ID fields); a node keeps its row's ID and its
// stored parent ID (TTreeNodeInfoData). A row whose parent ID is empty, its
// own, unknown, or part of a loop becomes a root.
//
// The template also offers btnRefreshTree (builds the tree again from the
// last dataset) and a hidden option box chkExpandTree (ticked: BuildTree
// opens every node).
#pragma once

#include <QCheckBox>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "qnframeworkqt/templates.h"

namespace qn {

struct TTreeNodeInfoData {
  std::string id;
  std::string parent_id;  // as stored in the row, even when no such node exists
  std::string caption;
  int level = 0;           // RootLevel + depth
  const std::string& GetID() const { return id; }
};

struct TTreeSettings {
  std::string caption_field;  // packet fields of the dataset
  std::string id_field;
  std::string parent_field;
  // Work-view fields holding the current record's ID, caption and parent.
  std::string view_id_field, view_caption_field, view_parent_field;
  int root_level = 0;         // level number of the roots
};

class TfaSMSetTreeParamsTemp : public TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  explicit TfaSMSetTreeParamsTemp(QWidget* parent = nullptr);

  QTreeWidget* TreeView;
  QPushButton* btnRefreshTree;
  QCheckBox* chkExpandTree;
  TTreeSettings TreeSettings;

  // Builds the tree from `dataset` with TreeSettings; a null dataset empties it.
  void BuildTree(std::shared_ptr<TJQDataset> dataset);
  static const TTreeNodeInfoData* NodeData(const QTreeWidgetItem* node);
  const TTreeNodeInfoData* SelectedData() const;
  // First node in tree order (depth first) with this ID, null when none.
  QTreeWidgetItem* FindNode(const std::string& id) const;
  // The node of the work view's current record (its ID field), null when none.
  QTreeWidgetItem* NodeOfWorkView();
  // Sets the operation kind and opens the edit page, loading the grid's row.
  void SetStatus(Kind kind);
  // After a command: a non-zero 返回码 raises like a failed request.
  void CheckReturnData(TWVRequest& request);

 private:
  // Widens the tree to its longest visible name (indentation included).
  void FitTreeToNames();
  std::shared_ptr<TJQDataset> tree_dataset_;
  std::vector<std::unique_ptr<TTreeNodeInfoData>> node_data_;
};

}  // namespace qn
