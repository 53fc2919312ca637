// For the screenshot script only (SHEETDEMO_TEST_SHOTS=<folder>): once the
// designer is on screen the program saves a picture of its window, opens the
// cell designer through the designer's own "Format Cells" action, saves a
// picture of that window too, and closes both, so the program ends by
// itself. Nothing of this runs unless the variable is set.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace sheetdemo {

class TestShots : public QObject {
 public:
  explicit TestShots(const QString& folder);

  // Starts watching for the designer; call before running it.
  void Start();
  // Whether both pictures were saved.
  bool Succeeded() const { return state_ == State::kDone; }
  // What went wrong, when something did.
  const QString& Error() const { return error_; }

 private:
  enum class State { kWaitDesigner, kWaitCellDesigner, kClosing, kDone, kFailed };
  void Tick();
  void OpenCellDesigner();
  void Fail(const QString& error);
  bool Save(QWidget* window, const QString& name);

  QString folder_;
  QTimer timer_;
  State state_ = State::kWaitDesigner;
  QPointer<QWidget> designer_;
  int ticks_ = 0;
  QString error_;
};

}  // namespace sheetdemo
