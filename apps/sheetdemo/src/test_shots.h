// For the screenshot script only (SHEETDEMO_TEST_SHOTS=<folder>): once the
// designer is on screen the program saves a picture of its window, opens the
// cell designer through the designer's own "Format Cells" action, saves a
// picture of that window too, shows the print preview and saves pictures
// of it fitted to the window and at full size, prints the sheet onto a PDF file, and closes its
// windows, so the program ends by itself. Nothing of this runs unless the variable is set.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace zqsheetdesigner {
class TZQSheetDesigner;
}  // namespace zqsheetdesigner

namespace sheetdemo {

class TestShots : public QObject {
 public:
  explicit TestShots(const QString& folder);

  // Starts watching for the designer; call before running it.
  void Start();
  // Whether every picture and the PDF file were saved.
  bool Succeeded() const { return state_ == State::kDone; }
  // What went wrong, when something did.
  const QString& Error() const { return error_; }

 private:
  enum class State { kWaitDesigner, kWaitCellDesigner, kClosing, kDone, kFailed };
  void Tick();
  void OpenCellDesigner();
  // The designer's print preview as a picture, and the sheet printed onto
  // a PDF file; false (and failed) when either is not saved.
  bool SavePrintedSheet(zqsheetdesigner::TZQSheetDesigner& designer);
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
