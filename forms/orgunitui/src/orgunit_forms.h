// orgunitui: the organisation units of the campus-card system - the commands
// (all in TdmUnitInfoDef, definitions with their bindings; TdmUnitInfoImp is
// empty), the query form and the maintenance form with the unit tree.
#pragma once

#include <QRadioButton>
#include <vector>

#include "qnframework/bound_command.h"
#include "qnframeworkqt/tree_template.h"

namespace orgunit {

const std::vector<qn::TBoundCommand>& UnitInfoCommands();

class TdmUnitInfoDef : public qn::TCommandModule {
 public:
  TdmUnitInfoDef();
};

class TdmUnitInfoImp : public qn::TCommandModule {
 public:
  TdmUnitInfoImp() : qn::TCommandModule("TdmUnitInfoImp") {}
};

// "单位信息查询"
class TfaqhQueryUnitInfoByOther : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhQueryUnitInfoByOther(QWidget* parent = nullptr);
  void Init() override;

 protected:
  void btnQueryClick() override;
};

// "单位信息设置"
class TfaqhSetUnitInfo : public qn::TfaSMSetTreeParamsTemp {
  Q_OBJECT
 public:
  explicit TfaqhSetUnitInfo(QWidget* parent = nullptr);
  void Init() override;

  QRadioButton* RBtnAddBrother;
  QRadioButton* RbtnAddChild;
  qn::TWorkView WorkView1{"WorkView1"};
  qn::TWVRequest WVRequest1{"单位信息主键查询一"};

  bool TreeBuilt() const { return tree_built_; }
  void findTree(const std::string& code);
  void SearchDataset();
  void CreateUnitTree();

 protected:
  void btnQueryClick() override;
  void btnAddClick() override;
  void btnChangeClick() override;
  void btnDeleteClick() override;
  void btnOKClick() override;
  void btnCancelClick() override;

 private:
  void TreeViewClick();
  void GridCellClick(int row);
  // The selected node, after warning when there is none.
  QTreeWidgetItem* SelectedOrWarn();
  // Change and delete send the work view's record: it must be the selected node's.
  bool RecordIsSelectedNode(QTreeWidgetItem* node);
  void SetParentCode(const std::string& code);

  std::string parent_code_;
  QTreeWidgetItem* edit_node_ = nullptr;
  bool tree_built_ = false;
};

void Load();
void Unload();

}  // namespace orgunit
