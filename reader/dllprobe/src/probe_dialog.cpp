#include "probe_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "platform/gbk.h"

namespace dllprobe {
namespace {

const char kCaption[] = "导入动态库";
const char kAboutItem[] = "关于 dllprobe(&A)...";
const char kAboutTitle[] = "关于 dllprobe";
const char kProgramName[] = "dllprobe";

// The dialog's layout is given in dialog units: a quarter of the font's
// average character width across, an eighth of its height down.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    x_ = (metrics.horizontalAdvance(letters) / 26.0 + 1) / 2.0;
    y_ = metrics.height();
  }
  QRect Rect(int x, int y, int w, int h) const {
    return QRect(X(x), Y(y), X(x + w) - X(x), Y(y + h) - Y(y));
  }
  int X(int units) const { return qRound(units * x_ / 4.0); }
  int Y(int units) const { return qRound(units * y_ / 8.0); }

 private:
  double x_ = 6;
  double y_ = 13;
};

QFont DialogFont() {
  QFont font;
  font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPointSize(9);
  return font;
}

// The program's icon: a card before a reader, drawn here.
QIcon ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 60, 110), 1.5));
  painter.setBrush(QColor(90, 130, 200));
  painter.drawRoundedRect(QRectF(3, 14, 26, 15), 2, 2);
  painter.setBrush(QColor(245, 200, 80));
  painter.drawRoundedRect(QRectF(8, 3, 16, 20), 2, 2);
  painter.setPen(QPen(QColor(40, 60, 110), 1));
  painter.drawLine(QPointF(11, 8), QPointF(21, 8));
  return QIcon(pixmap);
}

QString FromGbk(const std::string& gbk) { return QString::fromStdString(platform::GbkToUtf8(gbk)); }

QLabel* Label(QWidget* parent, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  return label;
}

}  // namespace

void MessageBoxPresenter::Show(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kProgramName, text, QMessageBox::Ok, parent);
  box.exec();
}

void MessageBoxPresenter::ShowAbout(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::about(parent, title, text);
}

CProbeDlg::CProbeDlg(std::string program_path, MessagePresenter& presenter, QWidget* parent)
    : QDialog(parent),
      presenter_(presenter),
      loader_(std::make_unique<CReaderLibLoader>(std::move(program_path))) {
  BuildControls();
  FillLibraryList();
}

CProbeDlg::~CProbeDlg() = default;

void CProbeDlg::BuildControls() {
  setWindowTitle(kCaption);
  setWindowIcon(ProgramIcon());
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.X(241), du.Y(51));

  library_box_ = new QComboBox(this);
  library_box_->setEditable(true);
  library_box_->setGeometry(du.Rect(40, 2, 114, 12));
  // The drop-down list is 105 units tall with the edit field.
  library_box_->setMaxVisibleItems(
      std::max(1, (du.Y(105) - library_box_->height()) / std::max(1, du.Y(10))));

  load_button_ = new QPushButton("加载DLL", this);
  load_button_->setGeometry(du.Rect(156, 2, 39, 14));
  load_button_->setDefault(true);
  cancel_button_ = new QPushButton("取消", this);
  cancel_button_->setGeometry(du.Rect(199, 2, 39, 14));
  cancel_button_->setAutoDefault(false);

  Label(this, "动态库", du.Rect(4, 5, 25, 8));
  Label(this, "版本号", du.Rect(4, 21, 25, 8));
  Label(this, "版本说明", du.Rect(4, 36, 33, 8));
  version_ = Label(this, QString(), du.Rect(40, 21, 157, 10));
  description_ = Label(this, QString(), du.Rect(40, 36, 191, 9));

  connect(load_button_, &QPushButton::clicked, this, &CProbeDlg::OnLoad);
  connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);

  // The window's own menu is the window system's; the about item lives in
  // the dialog's context menu.
  auto* about = new QAction(kAboutItem, this);
  connect(about, &QAction::triggered, this, &CProbeDlg::OnAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CProbeDlg::FillLibraryList() {
  // The first, empty entry comes with the list.
  for (const std::string& name : ListReaderLibraries(loader_->library_folder())) {
    library_box_->addItem(QString::fromStdString(name));
  }
}

void CProbeDlg::OnLoad() {
  int result = loader_->FindIniFile();
  if (result != kProbeOk) {
    presenter_.Show(this, QString("读取ini文件出错: %1").arg(result));
    return;
  }
  result = loader_->LoadAndQuery(library_box_->currentText().toStdString());
  // Whatever the result, the texts shown are those of the library the
  // choice file names: a failed test leaves none.
  version_->setText(FromGbk(loader_->version()));
  description_->setText(FromGbk(loader_->description()));
  if (result == kProbeOk) {
    presenter_.Show(this, "加载动态库成功");
  } else if (result == kIniNotWritten) {
    // The code alone would not tell the operator which file or why.
    presenter_.Show(this, QString("加载动态库出错: %1\n%2")
                              .arg(result)
                              .arg(QString::fromStdString(loader_->ini_error())));
  } else {
    presenter_.Show(this, QString("加载动态库出错: %1").arg(result));
  }
}

void CProbeDlg::OnAbout() {
  presenter_.ShowAbout(this, kAboutTitle, QString("%1 %2").arg(kProgramName, DLLPROBE_VERSION));
}

int CProbeApp::Run() {
  MessageBoxPresenter presenter;
  CProbeDlg dialog(OwnProgramPath(), presenter);
  dialog.exec();
  return 0;
}

}  // namespace dllprobe
