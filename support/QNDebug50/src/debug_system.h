// The debug service: inspects what a business form holds at run time (a work
// view's fields, a dataset with the request behind it, the back-end
// connection and its datasets), opens the program log and routes debug tools
// to pluggable providers. Every window watches what it shows and closes (or
// empties itself) when that goes away; passwords are never shown.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>
#include <vector>

#include "qnframework/services.h"
#include "qnframework/workview.h"
#include "qnframeworkqt/controls.h"
#include "qnframeworkqt/grid.h"

namespace qndebug {

class TQNDebugSystem : public qn::IDebugSystem {
 public:
  TQNDebugSystem();
  ~TQNDebugSystem() override;
  void DebugDataSource(qn::TDataSource* source, const std::string& name) override;
  void DebugDataset(qn::TJQDataset* dataset, const std::string& name) override;
  void DebugWorkView(qn::TWorkView* view, const std::string& name) override;
  void DebugUI(void* component, const std::string& name) override;
  void DebugDatabase() override;
  void ShowLog() override;
  void GetDebugToolNames(std::vector<std::string>& names) override;
  void ExecuteDebugTool(const qn::TDebugInstance& instance, const std::string& name) override;
  void InstallSubSystem(qn::IDebugSubSystem* provider) override;
  void UnInstallSubSystem(qn::IDebugSubSystem* provider) override;

 private:
  std::vector<qn::IDebugSubSystem*> providers_;
};

class TfmDebugWorkView : public QWidget {
  Q_OBJECT
 public:
  TfmDebugWorkView();
  ~TfmDebugWorkView() override;
  void Execute(qn::TWorkView* view, const std::string& name);
  void SetWorkView(qn::TWorkView* view);
  qn::TWorkView* WorkView() const { return view_; }
  // The labels, in field order: (name label, value label).
  const std::vector<std::pair<QLabel*, QLabel*>>& Labels() const { return labels_; }

 private:
  void CreateDetailLabels();
  void Forget();
  QScrollArea* box_;
  QWidget* canvas_;
  qn::TWorkView* view_ = nullptr;
  int destroyed_token_ = 0;
  std::vector<std::pair<QLabel*, QLabel*>> labels_;
};

class TdlgDebugDataset : public QWidget {
  Q_OBJECT
 public:
  TdlgDebugDataset();
  ~TdlgDebugDataset() override;
  // Shows one dataset; the window closes when the dataset goes away.
  void Execute(qn::TJQDataset* dataset, const std::string& name);
  // Shows what a data source holds and follows it when its dataset is
  // swapped; the window closes when the source goes away.
  void ExecuteSource(qn::TDataSource* source, const std::string& name);
  void RefreshParams();
  qn::TJQDataset* Dataset() const { return dataset_; }
  qn::TDataSource* Source() const { return source_; }

  qn::TDatasetGrid* Grid;
  QTreeWidget* lvParams;
  QLabel* StatusBar;
  QPushButton *btnShowStored, *btnRefresh;

 private:
  void ShowDataset(qn::TJQDataset* dataset);
  void Forget();
  void ForgetSource();
  qn::TJQDataset* dataset_ = nullptr;
  int destroyed_token_ = 0;
  qn::TDataSource* source_ = nullptr;
  int source_changed_token_ = 0;
  int source_destroyed_token_ = 0;
};

class TfmDebugDatabase : public QWidget {
  Q_OBJECT
 public:
  TfmDebugDatabase();
  ~TfmDebugDatabase() override;
  // The one window, created on first use.
  static TfmDebugDatabase* Instance();
  static void DestroyInstance();
  void SetDatabase(std::shared_ptr<qn::THDatabase> database);
  void RefreshData();

  QTreeWidget* lvDatasets;
  QLabel* StatusBar;
  QPushButton *btnRefresh, *btnBrowse;

 private:
  void BrowseSelected();
  void Unwatch();
  std::weak_ptr<qn::THDatabase> database_;
  std::vector<std::pair<qn::TJQDataset*, int>> watched_;
};

class TdlgLongText : public QDialog {
  Q_OBJECT
 public:
  TdlgLongText(const std::string& caption, const std::string& text, QWidget* parent = nullptr);
  void Select(int start, int length);
  QPlainTextEdit* Memo;
  QSpinBox *seStart, *seLength;
  QPushButton* btnSelect;
};

// Modal long-text dialog, freed after closing.
void ShowLongText(const std::string& caption, const std::string& text);

// The program log in a read-only window of our own (no outside program).
class TfmLogView : public QWidget {
  Q_OBJECT
 public:
  explicit TfmLogView(const std::string& path);
  QPlainTextEdit* Text;
};

// Every window the service opened; closed before the package goes away.
void CloseAllWindows();

}  // namespace qndebug
