// qnhost: the host program of the form packages. It loads packages, shows the
// business functions they registered and opens them as tabs of its main
// window (page 0 is the home page listing the functions). With --backend the
// forms talk to a scripted back end read from a scenario file.
//
//   qnhost [--package FILE]... [--backend SCENARIO.json] [--login k=v,...]
//          [--today yyyymmdd] [--list-functions] [--list-commands]
//          [--open CAPTION] [--debug-workview] [--show-about]
//          [--menu FILE.mnt|FILE.mn] [--screenshot FILE.png] [--transcript FILE]
//          [--log FILE]
// With --menu the function menus come from a menu file (text, or binary read
// with the menu key setting) instead of the list of registered functions.
// The program log (the framework's ProgramLogFileName, shown by the debug
// service) is FILE of --log, else qnhost.log in the user's application data
// folder.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_translations.h"
#include "qnfiles/filesystem.h"
#include "qnfiles/menu_admin.h"
#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"
#include "qnframework/package.h"
#include "qnframeworkqt/frame.h"
#include "qnframeworkqt/qt_services.h"
#include "qntesting/scenario.h"

namespace {

using qn::Q;

struct Options {
  std::vector<std::string> packages;
  bool help = false;
  std::string backend, login, today, open, screenshot, transcript, menu, log;
  bool list_functions = false, list_commands = false, debug_workview = false, show_about = false;
};

const char kUsage[] =
    "usage: qnhost [--package FILE]... [--backend SCENARIO.json] [--login k=v,...]\n"
    "              [--today yyyymmdd] [--list-functions] [--list-commands]\n"
    "              [--open CAPTION] [--debug-workview] [--show-about]\n"
    "              [--menu FILE.mnt|FILE.mn] [--screenshot FILE.png] [--transcript FILE]\n"
    "              [--log FILE]\n"
    "       qnhost --help\n";

int Usage(const char* why) {
  std::fprintf(stderr, "qnhost: %s\n%s", why, kUsage);
  return 2;
}

// Installs the context for as long as it is in scope. Declared before the
// package loader, so that on every way out of main the packages are unloaded
// while the context is still installed: each package takes its services out
// (and the loader withdraws what it left) before its code goes away.
class InstalledContext {
 public:
  explicit InstalledContext(qn::TFrameworkContext& context) { qn::SetContext(&context); }
  ~InstalledContext() { qn::SetContext(nullptr); }
  InstalledContext(const InstalledContext&) = delete;
  InstalledContext& operator=(const InstalledContext&) = delete;
};

bool Parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--package") {
      if (!value(v)) return false;
      o.packages.push_back(v);
    } else if (a == "--backend") {
      if (!value(o.backend)) return false;
    } else if (a == "--login") {
      if (!value(o.login)) return false;
    } else if (a == "--today") {
      if (!value(o.today)) return false;
    } else if (a == "--open") {
      if (!value(o.open)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--menu") {
      if (!value(o.menu)) return false;
    } else if (a == "--transcript") {
      if (!value(o.transcript)) return false;
    } else if (a == "--log") {
      if (!value(o.log)) return false;
    } else if (a == "--list-functions") {
      o.list_functions = true;
    } else if (a == "--list-commands") {
      o.list_commands = true;
    } else if (a == "--debug-workview") {
      o.debug_workview = true;
    } else if (a == "--show-about") {
      o.show_about = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

std::string DefaultLogFile() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};  // ProgramLog then writes to stderr
  return qn::S(QDir(folder).filePath("qnhost.log"));
}

class HostWindow : public QMainWindow {
 public:
  HostWindow() {
    setWindowTitle(Q(qn::Context()->application_title));
    tabs_ = new QTabWidget(this);
    tabs_->setTabsClosable(true);
    setCentralWidget(tabs_);
    home_ = new QListWidget();
    for (const auto& caption : qn::TUIStdClassFactory::Captions()) home_->addItem(Q(caption));
    tabs_->addTab(home_, QString::fromUtf8("业务功能"));
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);  // the home page stays
    connect(home_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { Open(qn::S(item->text())); });
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
      if (index > 0) delete tabs_->widget(index);
    });

    functions_ = menuBar()->addMenu(QString::fromUtf8("功能(&F)"));
    QMenu* functions = functions_;
    for (const auto& caption : qn::TUIStdClassFactory::Captions()) {
      functions->addAction(Q(caption), this, [this, caption] { Open(caption); });
    }
    QMenu* debug = menuBar()->addMenu(QString::fromUtf8("调试(&D)"));
    debug->addAction(QString::fromUtf8("工作视图"), this, [this] { DebugCurrentView(); });
    debug->addAction(QString::fromUtf8("数据库连接"), this, [] {
      if (auto* d = qn::Context()->GetDebugSystem()) d->DebugDatabase();
    });
    debug->addAction(QString::fromUtf8("程序日志"), this, [] {
      if (auto* d = qn::Context()->GetDebugSystem()) d->ShowLog();
    });
    connect(debug, &QMenu::aboutToShow, this, [this, debug] { FillTools(debug); });
    QMenu* help = menuBar()->addMenu(QString::fromUtf8("帮助(&H)"));
    help->addAction(QString::fromUtf8("关于"), this, [] {
      if (auto* a = qn::Context()->GetAboutSystem()) a->ShowAbout();
    });
    resize(1000, 680);
  }

  qn::TQNFrame* Open(const std::string& caption) {
    qn::TQNFrame* form = qn::NewForm(caption, nullptr);
    if (!form) return nullptr;
    tabs_->addTab(form, Q(caption));
    tabs_->setCurrentWidget(form);
    qn::StartForm(form);  // placed first: Init may look at its holder
    return form;
  }

  // The function menus of a menu file take the place of the 功能 menu. An
  // item whose business function no package offers is shown disabled.
  void UseMenu(const std::vector<qn::TMenuItem>& items) {
    QAction* before = functions_->menuAction();
    for (const auto& item : items) {
      if (item.children.empty()) {
        QAction* action = MenuAction(item, this);
        menuBar()->insertAction(before, action);
      } else {
        auto* menu = new QMenu(Q(item.caption), this);
        AddMenuItems(menu, item.children);
        menuBar()->insertMenu(before, menu);
      }
    }
    menuBar()->removeAction(before);
  }

  void DebugCurrentView() {
    auto* form = dynamic_cast<qn::TQNFrame*>(tabs_->currentWidget());
    auto* d = qn::Context()->GetDebugSystem();
    if (form && d)
      d->DebugWorkView(form->MainWorkView(), qn::S(tabs_->tabText(tabs_->currentIndex())));
  }

 protected:
  // The host ends with its main window, whatever else is open. The other
  // windows (debug views, datasets, the log) close with it, and one that
  // will not close is hidden. The loop is ended here rather than by Qt's
  // quit on the last window: that quit is called off when any window
  // refuses to close while another is still shown.
  void closeEvent(QCloseEvent* event) override {
    QMainWindow::closeEvent(event);
    std::vector<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != this) others.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : others) {
      if (w && w->isVisible() && !w->close() && w) w->hide();
    }
    QCoreApplication::exit(0);
  }

 private:
  void FillTools(QMenu* debug) {
    for (QAction* a : tool_actions_) {
      debug->removeAction(a);
      delete a;
    }
    tool_actions_.clear();
    auto* d = qn::Context()->GetDebugSystem();
    if (!d) return;
    std::vector<std::string> names;
    d->GetDebugToolNames(names);
    for (const auto& name : names) {
      tool_actions_.push_back(debug->addAction(Q(name), this, [name] {
        if (auto* ds = qn::Context()->GetDebugSystem()) {
          qn::TDebugInstance instance{qn::Context()->application};
          ds->ExecuteDebugTool(instance, name);
        }
      }));
    }
  }

  QAction* MenuAction(const qn::TMenuItem& item, QObject* parent) {
    auto* action = new QAction(Q(item.caption), parent);
    if (!item.hint.empty()) action->setStatusTip(Q(item.hint));
    if (!item.shortcut.empty()) action->setShortcut(QKeySequence(Q(item.shortcut)));
    std::string function = item.function;
    action->setEnabled(!function.empty() && qn::TUIStdClassFactory::Find(function));
    connect(action, &QAction::triggered, this, [this, function] { Open(function); });
    return action;
  }

  void AddMenuItems(QMenu* menu, const std::vector<qn::TMenuItem>& items) {
    for (const auto& item : items) {
      if (item.children.empty()) {
        menu->addAction(MenuAction(item, menu));
      } else {
        AddMenuItems(menu->addMenu(Q(item.caption)), item.children);
      }
    }
  }

  QMenu* functions_;
  QTabWidget* tabs_;
  QListWidget* home_;
  std::vector<QAction*> tool_actions_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!Parse(argc, argv, options, error)) return Usage(error.c_str());
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  QApplication app(argc, argv);
  app.setApplicationName("qnhost");
  // Only the main window's closing ends the host (HostWindow::closeEvent).
  app.setQuitOnLastWindowClosed(false);
  platform::InstallQtChineseTranslations(app);
  qn::TFrameworkContext context;
  context.application = &app;
  context.SetDialogSystem(std::make_shared<qn::QtDialogSystem>());
  context.SetMessageBoxes(std::make_shared<qn::QtMessageBoxes>());
  context.SetFileDialogs(std::make_shared<qn::QtFileDialogs>());
  context.program_log_file = options.log.empty() ? DefaultLogFile() : options.log;
  InstalledContext installed(context);

  std::unique_ptr<qntesting::Scenario> scenario;
  if (!options.backend.empty()) {
    scenario = qntesting::Scenario::LoadFile(options.backend, error);
    if (!scenario) {
      std::fprintf(stderr, "qnhost: %s\n", error.c_str());
      return 1;
    }
    scenario->Install(context);
  }
  if (!options.login.empty()) {
    for (const QString& pair : Q(options.login).split(',', Qt::SkipEmptyParts)) {
      QString key = pair.section('=', 0, 0), value = pair.section('=', 1);
      if (!key.startsWith('#')) key.prepend('#');
      context.SetParamData(qn::S(key), qn::S(value));
    }
  }
  if (!options.today.empty()) context.SetToday(options.today);

  int rc = 0;
  {
    qn::TPackageLoader loader;
    for (const auto& path : options.packages) {
      if (!loader.Load(path, error)) {
        qn::ProgramLog("qnhost: " + error);
        std::fprintf(stderr, "qnhost: %s\n", error.c_str());
        return 1;
      }
      qn::ProgramLog("qnhost: loaded " + path);
    }

    if (options.list_functions || options.list_commands) {
      if (options.list_functions) {
        for (const auto& c : qn::TUIStdClassFactory::Captions()) std::printf("%s\n", c.c_str());
      }
      if (options.list_commands) {
        auto& registry = qn::TCommandRegistry::Instance();
        for (const auto& id : registry.CommandIds()) {
          if (const auto* b = registry.FindBinding(id)) {
            std::printf("%s\t%d\n", id.c_str(), b->request_type);
          } else {
            std::printf("%s\n", id.c_str());
          }
        }
      }
      return 0;
    }

    std::vector<qn::TMenuItem> menu_items;
    if (!options.menu.empty()) {
      try {
        const std::string text =
            options.menu.ends_with(".mn")
                ? qn::DecodeBinary(qn::ReadBinaryFile(options.menu), qn::MenuFileKey())
                : qn::ReadWholeFile(options.menu);
        menu_items = qn::ParseMenuText(text);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "qnhost: %s: %s\n", options.menu.c_str(), e.what());
        return 1;
      }
    }

    {
      HostWindow window;
      if (!options.menu.empty()) window.UseMenu(menu_items);
      context.SetDialogSystem(std::make_shared<qn::QtDialogSystem>(&window));
      window.show();
      if (!options.open.empty()) {
        if (!window.Open(options.open)) {
          std::fprintf(stderr, "qnhost: no business function %s\n", options.open.c_str());
          rc = 1;
        } else if (options.debug_workview) {
          window.DebugCurrentView();
        }
      }
      bool about_shot = false;
      if (rc == 0 && options.show_about) {
        auto* about = context.GetAboutSystem();
        if (!about) {
          std::fprintf(stderr, "qnhost: no about box is installed\n");
          rc = 1;
        } else if (!options.screenshot.empty()) {
          // The about box is modal: its picture is taken from inside its own
          // loop, and closing it ends the call.
          about_shot = true;
          QTimer::singleShot(0, &app, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->grab().save(Q(options.screenshot), "PNG")) {
              std::fprintf(stderr, "qnhost: cannot write %s\n", options.screenshot.c_str());
              rc = 1;
            }
            if (box) box->close();
          });
          about->ShowAbout();
        } else {
          about->ShowAbout();
        }
      }
      if (rc == 0 && !about_shot && !options.screenshot.empty()) {
        app.processEvents();
        // The topmost tool window (a debug view) when one is open, else the main window.
        QWidget* shot = &window;
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w != &window && w->isVisible() && w->isWindow() && !w->inherits("QMenu")) shot = w;
        }
        if (!shot->grab().save(Q(options.screenshot), "PNG")) {
          std::fprintf(stderr, "qnhost: cannot write %s\n", options.screenshot.c_str());
          rc = 1;
        }
      } else if (rc == 0 && !about_shot) {
        rc = app.exec();
      }
      if (scenario && !options.transcript.empty())
        scenario->backend->WriteTranscript(options.transcript);
      context.SetDialogSystem(nullptr);
    }
  }
  return rc;
}
