/*
 * Main form of the file maintenance tool. Each conversion action asks for a source and then a
 * target file through the context's file dialogs and converts between the text and binary form
 * with the kind's key; the load and save actions read or write the global menu administration, and
 * loading redraws it as a tree. Every action runs inside Run, which turns a std::exception into an
 * error dialog or, with no dialog service, a line on stderr. The form creates the global MenuAdmin
 * in its constructor and deletes it in its destructor, so the menu actions rely on it only while
 * the form exists. Cancelling a file dialog ends the action with nothing written.
 */
#include "sys_file_man.h"

#include <QMenuBar>
#include <QTreeWidget>
#include <cstdio>

#include "qnfiles/filesystem.h"
#include "qnfiles/menu_admin.h"
#include "qnframework/context.h"

namespace menutool {

// Each kind holds the default extension, the name used in dialog titles, and a filter written as
// label|pattern pairs.
const FileKind kTextMenu{"mnt", "文本菜单文件", "文本菜单文件|*.mnt|所有文件|*.*"};
const FileKind kBinaryMenu{"mn", "二进制菜单文件", "二进制菜单文件|*.mn|所有文件|*.*"};
const FileKind kTextConfig{"ini", "文本配置文件", "文本配置文件|*.ini|所有文件|*.*"};
const FileKind kBinaryConfig{"in", "二进制配置文件", "二进制配置文件|*.in|所有文件|*.*"};

namespace {

// Replaces the first "%s" only; the pattern must hold one.
std::string Format(const char* pattern, const char* name) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, name);
  return out;
}

// For example kTextMenu with open false gives the title "保存文本菜单文件" and default extension "mnt";
// both flags are set for open and save dialogs alike.
qn::FileDialogOptions Options(const FileKind& kind, bool open) {
  qn::FileDialogOptions o;
  o.title = Format(open ? "打开%s" : "保存%s", kind.name);
  o.filter = kind.filter;
  o.default_extension = kind.extension;
  o.must_exist = true;
  o.confirm_overwrite = true;
  return o;
}

// Depth first, keeping menu order: top-level items go straight into the tree and children under
// their parent's node, with the columns caption, function and shortcut.
void AddItems(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<qn::TMenuItem>& items) {
  for (const auto& item : items) {
    QStringList columns{QString::fromStdString(item.caption), QString::fromStdString(item.function),
                        QString::fromStdString(item.shortcut)};
    auto* node = parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree, columns);
    AddItems(node, tree, item.children);
  }
}

}  // namespace

TfmSysFileMan::TfmSysFileMan(QWidget* parent) : QMainWindow(parent) {
  setObjectName("fmSysFileMan");
  setWindowTitle(QString::fromUtf8("系统文件维护"));
  mnFile = menuBar()->addMenu(QString::fromUtf8("文件转换"));
  // Each entry calls its member handler through a lambda bound to this form and hands back the
  // action so it can be stored in its field.
  auto item = [this](const char* text, void (TfmSysFileMan::*handler)()) {
    QAction* a =
        mnFile->addAction(QString::fromUtf8(text), this, [this, handler] { (this->*handler)(); });
    return a;
  };
  miMenuTextToBin = item("菜单文件文本->二进制", &TfmSysFileMan::miMenuTextToBinClick);
  miMenuBinToText = item("菜单文件二进制->文本", &TfmSysFileMan::miMenuBinToTextClick);
  miLoadMenu = item("文件到菜单", &TfmSysFileMan::miLoadMenuClick);
  miSaveMenu = item("菜单到文件", &TfmSysFileMan::miSaveMenuClick);
  mnFile->addSeparator();
  mnConfigTextToBin = item("配置文件文本->二进制", &TfmSysFileMan::mnConfigTextToBinClick);
  mnConfigBinToBin = item("配置文件二进制->文本", &TfmSysFileMan::mnConfigBinToBinClick);
  // The menu-file items work on the menu administration: they show once it exists.
  for (QAction* a : {miMenuTextToBin, miMenuBinToText, miLoadMenu, miSaveMenu})
    a->setVisible(false);
  // Replaces the global without deleting an earlier one; the destructor deletes it again.
  qn::MenuAdmin = new qn::TMenuAdmin();
  for (QAction* a : {miMenuTextToBin, miMenuBinToText, miLoadMenu, miSaveMenu}) a->setVisible(true);

  tvMenu = new QTreeWidget(this);
  tvMenu->setObjectName("tvMenu");
  tvMenu->setHeaderLabels(
      {QString::fromUtf8("菜单项"), QString::fromUtf8("业务功能"), QString::fromUtf8("快捷键")});
  setCentralWidget(tvMenu);
  resize(640, 420);
}

// Reset after the delete so ShowMenuAdmin and any other reader see no administration rather than a
// freed one.
TfmSysFileMan::~TfmSysFileMan() {
  delete qn::MenuAdmin;
  qn::MenuAdmin = nullptr;
}

// Only std::exception is caught; the error dialog gets the message with 0 as its second argument.
void TfmSysFileMan::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    if (auto* d = qn::Context() ? qn::Context()->GetDialogSystem() : nullptr) {
      d->ShowError(e.what(), 0);
    } else {
      std::fprintf(stderr, "menufiletool: %s\n", e.what());
    }
  }
}

std::string TfmSysFileMan::Open(const FileKind& kind) {
  // With no context or no file-dialog service this returns an empty path, which every caller
  // treats as a cancel.
  auto* files = qn::Context() ? qn::Context()->GetFileDialogs() : nullptr;
  return files ? files->OpenFile(Options(kind, true)) : std::string();
}

std::string TfmSysFileMan::Save(const FileKind& kind) {
  auto* files = qn::Context() ? qn::Context()->GetFileDialogs() : nullptr;
  return files ? files->SaveFile(Options(kind, false)) : std::string();
}

void TfmSysFileMan::Convert(const FileKind& from, const FileKind& to, bool to_binary,
                            const std::string& key) {
  // Capturing by reference is enough because Run calls the lambda before Convert returns.
  Run([&] {
    std::string source = Open(from);
    // The source is asked for first; cancelling it skips the target dialog entirely.
    if (source.empty()) return;
    std::string target = Save(to);
    if (target.empty()) return;
    if (to_binary) {
      qn::TextToBin(source, target, key);
    } else {
      qn::BinToText(source, target, key);
    }
  });
}

void TfmSysFileMan::miMenuTextToBinClick() {
  Convert(kTextMenu, kBinaryMenu, true, qn::MenuFileKey());
}
void TfmSysFileMan::miMenuBinToTextClick() {
  Convert(kBinaryMenu, kTextMenu, false, qn::MenuFileKey());
}
void TfmSysFileMan::mnConfigTextToBinClick() {
  Convert(kTextConfig, kBinaryConfig, true, qn::ConfigFileKey());
}
void TfmSysFileMan::mnConfigBinToBinClick() {
  Convert(kBinaryConfig, kTextConfig, false, qn::ConfigFileKey());
}

void TfmSysFileMan::miLoadMenuClick() {
  Run([this] {
    std::string file = Open(kTextMenu);
    if (file.empty()) return;
    // Reads the text menu file into the global administration, then redraws the tree from it; an
    // exception skips the redraw.
    qn::ReadMenuAdminFromFile(*qn::MenuAdmin, file, true);
    ShowMenuAdmin();
  });
}

void TfmSysFileMan::miSaveMenuClick() {
  Run([this] {
    std::string file = Save(kTextMenu);
    if (file.empty()) return;
    // Writes the administration in the text menu form, with the mnt extension as the dialog's
    // default.
    qn::WriteMenuAdminToFile(*qn::MenuAdmin, file);
  });
}

void TfmSysFileMan::ShowMenuAdmin() {
  // Cleared first so that loading again replaces the tree instead of adding to it.
  tvMenu->clear();
  // With no administration the tree simply stays empty.
  if (qn::MenuAdmin) AddItems(nullptr, tvMenu, qn::MenuAdmin->Items);
  tvMenu->expandAll();
  // Business functions have long names: every column fits what it holds.
  for (int column = 0; column < tvMenu->columnCount(); ++column)
    tvMenu->resizeColumnToContents(column);
}

}  // namespace menutool
