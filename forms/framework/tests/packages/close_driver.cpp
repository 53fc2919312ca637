// A package for the host's closing test. Once qnhost shows its main window
// with a query form open, it does what a person does: 查询, 调试 → 数据库连接,
// 刷新, the first row, 浏览数据集. Then it asks the window system to close the
// main window and, should it still be shown, the 浏览结果集 window, the way a
// window manager asks (WM_DELETE_WINDOW through the X server; on a platform
// without X the platform window's own close request). Beside the debug
// windows it shows one of its own that refuses to close, as a package's
// window may: the host must end all the same.
//
// It notes in the file that QN_CLOSE_DRIVER_REPORT names each step done
// (with the milliseconds since it was loaded), how many windows were still
// shown when the host's loop ended, and its own unloading. Loaded first, it
// is unloaded last, after every other package.
#include <xcb/xcb.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// How often the steps look for the windows they wait for, and how long one
// step may wait before the run gives up (a failure, not a hang).
constexpr int kTickMs = 10;
constexpr int kStepDeadlineMs = 20000;

QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock;
}

void Report(const QString& line) {
  const char* path = std::getenv("QN_CLOSE_DRIVER_REPORT");
  if (!path) return;
  QFile file(QString::fromLocal8Bit(path));
  if (file.open(QIODevice::WriteOnly | QIODevice::Append))
    file.write((line + QString(" (%1 ms)\n").arg(Clock().elapsed())).toUtf8());
}

bool Shown(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

QWidget* TopLevel(const QString& title_start) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (Shown(w) && w->windowTitle().startsWith(title_start)) return w;
  }
  return nullptr;
}

QMainWindow* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(w); Shown(main)) return main;
  }
  return nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name),
      nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// What a window manager sends when the user closes a window.
void AskToClose(QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) {
    window->windowHandle()->close();
    return;
  }
  xcb_connection_t* connection = x11->connection();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = Atom(connection, "WM_PROTOCOLS");
  event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

// A tool window that ignores every request to close it.
class StubbornWindow : public QWidget {
 public:
  StubbornWindow() {
    setWindowFlags(Qt::Tool);
    setWindowTitle(QString::fromUtf8("不肯关闭的窗口"));
    resize(240, 80);
  }

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class CloseDriver : public QObject {
 public:
  CloseDriver() {
    Clock().start();
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
      int shown = 0;
      for (QWidget* w : QApplication::topLevelWidgets()) shown += w->isVisible() ? 1 : 0;
      Report(QString("loop ended, windows shown: %1").arg(shown));
    });
    timer_.start(kTickMs);
    deadline_.setRemainingTime(kStepDeadlineMs);
  }

 private:
  enum class Step { Query, OpenDatabase, Browse, CloseMain, CloseDataset, Done };

  void Next(Step step, const char* what) {
    Report(what);
    step_ = step;
    deadline_.setRemainingTime(kStepDeadlineMs);
  }

  void Tick() {
    if (step_ != Step::Done && deadline_.hasExpired()) {
      Report(QString("gave up at step %1").arg(static_cast<int>(step_)));
      QCoreApplication::exit(3);
      return;
    }
    switch (step_) {
      case Step::Query:
        if (QMainWindow* main = MainWindow()) {
          auto* query = main->findChild<QPushButton*>("btnQuery");
          if (query && query->isEnabled()) {
            main_ = main;
            query->click();
            Next(Step::OpenDatabase, "queried");
          }
        }
        break;
      case Step::OpenDatabase:
        if (auto* grid = main_ ? main_->findChild<QAbstractItemView*>("Grid") : nullptr;
            grid && grid->model()->rowCount() > 0) {
          for (QAction* menu : main_->menuBar()->actions()) {
            if (!menu->menu()) continue;
            for (QAction* item : menu->menu()->actions()) {
              if (item->text() == QString::fromUtf8("数据库连接")) item->trigger();
            }
          }
          Next(Step::Browse, "database window asked for");
        }
        break;
      case Step::Browse:
        if (QWidget* database = TopLevel(QString::fromUtf8("浏览数据库连接"))) {
          database->findChild<QPushButton*>("btnRefresh")->click();
          auto* list = database->findChild<QTreeWidget*>("lvDatasets");
          if (list->topLevelItemCount() > 0) {
            list->setCurrentItem(list->topLevelItem(0));
            database->findChild<QPushButton*>("btnBrowse")->click();
            stubborn_.show();
            Next(Step::CloseMain, "dataset browsed");
          }
        }
        break;
      case Step::CloseMain:
        if (QWidget* dataset = TopLevel(QString::fromUtf8("浏览结果集"));
            dataset && Shown(&stubborn_)) {
          dataset_ = dataset;
          AskToClose(main_);
          Next(Step::CloseDataset, "main window closing");
        }
        break;
      case Step::CloseDataset:
        if (main_ && !main_->isVisible()) {
          if (Shown(dataset_)) AskToClose(dataset_);
          Next(Step::Done, "dataset window closing");
          timer_.stop();
        }
        break;
      case Step::Done:
        break;
    }
  }

  QTimer timer_;
  QDeadlineTimer deadline_;
  StubbornWindow stubborn_;
  Step step_ = Step::Query;
  QPointer<QMainWindow> main_;
  QPointer<QWidget> dataset_;
};

std::unique_ptr<CloseDriver> g_driver;

}  // namespace

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (!qApp) return 1;
  g_driver = std::make_unique<CloseDriver>();
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  g_driver.reset();
  Report("unloaded");
} catch (...) {
}
