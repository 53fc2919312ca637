#include "zqeditors/edit_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

#include "uikit/guard.h"
#include "zqengine/manager.h"
#include "zqqt/edges.h"

namespace zqeditors {

namespace {

// The Qt font of a cell font at `scale` percent, on a 96 pixel-per-inch
// screen as the painter draws it.
QFont ScaledFont(zqbase::FontDesc desc, int scale) {
  desc.SetSizeInPoints(static_cast<int32_t>(int64_t{desc.SizeInPoints()} * scale / 100));
  QFont font(QString::fromStdString(desc.name));
  const int32_t ppi = desc.pixels_per_inch > 0 ? desc.pixels_per_inch : 96;
  font.setPixelSize(std::max(
      1, static_cast<int>(std::lround(std::abs(static_cast<double>(desc.height)) * 96 / ppi))));
  font.setBold((desc.style & zqbase::fsBold) != 0);
  font.setItalic((desc.style & zqbase::fsItalic) != 0);
  font.setUnderline((desc.style & zqbase::fsUnderline) != 0);
  font.setStrikeOut((desc.style & zqbase::fsStrikeOut) != 0);
  return font;
}

}  // namespace

TZQEdit::TZQEdit(IZQEditPane& pane)
    : QWidget(pane.PaneWidget()), pane_(pane), button_(new TZQButton(this)) {
  button_->OnClick = [this](QWidget*) {
    if (editor_) editor_->ButtonClick(!button_->LowerHalf());
  };
  button_->SetFlat(!pane_.Edit3D());
  hide();
}

TZQEdit::~TZQEdit() = default;

void TZQEdit::SetEnterMode(bool on) {
  if (on == enter_mode_) return;
  enter_mode_ = on;
  if (Editing()) pane_.EditModeChanged();
}

bool TZQEdit::EditCell(zqengine::TZQCell* cell) {
  const bool was = Editing();
  bool stored = true;
  // The open cell is stored by its own editor before another class's
  // editor replaces it.
  if (cell && cell_ && cell != cell_) stored = SetCell(nullptr, true);
  if (cell) {
    SetEditorClass(zqengine::GetManager().Editor(cell->GetCellClass(), cell->Editor()));
    if (editor_) {
      if (pane_.PermEdit()) enter_mode_ = true;
      stored = SetCell(cell, true);
    }
  } else if (editor_) {
    stored = SetCell(nullptr, true);
  }
  if (Editing() != was) pane_.EditModeChanged();
  return stored;
}

bool TZQEdit::SetCell(zqengine::TZQCell* cell, bool store) {
  if (cell == cell_) return true;
  bool stored = true;
  if (cell_) {
    // The painter draws the old cell's content again.
    cell_->SetState(zqengine::TZQPersistent::kEditing, false);
    cell_->RequestRepaint();
  }
  if (cell_ && store && editor_) {
    try {
      editor_->StoreCell(*cell_);
    } catch (const std::exception& e) {
      // Input that cannot be stored is told, never dropped silently; the
      // cell keeps its old value.
      uikit::HandleException(e.what());
      stored = false;
    }
  }
  cell_ = cell;
  if (cell_) {
    try {
      cell_->RequestRepaint();
      UpdateBounds();
      LoadFromCell();
      ShowEditor();
      // The painter leaves the cell under the editor empty, and the sheet
      // tells the grid before the cell goes away.
      cell_->SetState(zqengine::TZQPersistent::kEditing, true);
    } catch (const std::exception& e) {
      uikit::HandleException(e.what());
      cell_ = nullptr;
    }
  }
  if (!cell_) {
    pane_.SetGridTabStop(saved_tab_stop_);
    // The grid takes the focus before the editor hides, so the focus never
    // wanders to another window.
    pane_.FocusGrid();
    hide();
  }
  return stored;
}

void TZQEdit::SetEditorClass(zqengine::TZQClass editor_class) {
  if (editor_ && editor_class == editor_class_) return;
  if (editor_) {
    // Freed after the current event: the editor may be inside its own
    // key handling right now.
    editor_->HookKeys(nullptr, nullptr);
    QWidget* old = editor_->Widget();
    old->hide();
    old->deleteLater();
    editor_ = nullptr;
    editor_class_ = nullptr;
  }
  if (!editor_class) return;
  std::unique_ptr<TZQCellEditor> editor = CreateCellEditor(editor_class, this);
  if (!editor) return;
  editor_ = editor.release();  // owned by the host as its child widget
  editor_class_ = editor_class;
  editor_->HookKeys(
      [this](uikit::Word& key, uikit::TShiftState shift) { EditorKeyDown(key, shift); },
      [this](char16_t& key) { EditorKeyPress(key); });
  // Tab is a focus key to Qt: it is taken before the editor sees it.
  QWidget* target = editor_->KeyTarget();
  target->installEventFilter(this);
  if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(this);
}

bool TZQEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && editor_ && Editing()) {
    auto* e = static_cast<QKeyEvent*>(event);
    const bool plain = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)) {
      bool used = false;
      uikit::Guarded([&] {
        used =
            pane_.PaneTab(e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier) != 0);
      });
      if (used) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TZQEdit::keyPressEvent(QKeyEvent* event) { event->accept(); }

void TZQEdit::UpdateBounds() {
  if (!cell_) return;
  QRect r = pane_.CellRect(*cell_);
  if (pane_.Edit3D()) r.adjust(-2, -2, 2, 2);
  setGeometry(r);
}

void TZQEdit::LoadFromCell() {
  if (!Editing()) return;
  UpdateLayout();
  const int style = editor_->LoadCell(*cell_);
  button_->SetStyle(static_cast<TZQButtonStyle>(style & 0xFFFF));
  last_click_.x = INT32_MAX;
  ref_clicks_ = style > 0xFFFF;
  AlignChildren();
}

void TZQEdit::UpdateLayout() {
  if (!Editing()) return;
  const zqengine::TZQLayout layout = cell_->Layout();
  vert_align_ = layout.vert_align;
  // The cell's colour (its section's base colour when it has none of its
  // own) behind the editor, as the cell shows it.
  zqbase::TColor color = cell_->Color();
  if (color == zqbase::clNone) {
    const zqengine::TZQSection* section = cell_->GetSection();
    color = section != nullptr && section->BaseStyle() != nullptr ? section->BaseStyle()->Color()
                                                                  : zqbase::clWindow;
  }
  QPalette palette = editor_->Widget()->palette();
  palette.setColor(QPalette::Base, zqqt::ToQColor(color));
  palette.setColor(QPalette::Window, zqqt::ToQColor(color));
  editor_->Widget()->setPalette(palette);
  // The cell's font at the grid's zoom; the editor and the button take it.
  if (zqengine::TZQPersistent* owner = cell_->OwnerOf(zqengine::prFont)) {
    setFont(ScaledFont(owner->Font().Desc(), pane_.Scale()));
    editor_->Widget()->setFont(font());
    button_->setFont(font());
  }
  editor_->Layout({layout.indent, layout.horz_align});
  AlignChildren();
}

void TZQEdit::ShowEditor() {
  saved_tab_stop_ = pane_.GridTabStop();
  pane_.SetGridTabStop(false);
  show();
  editor_->Widget()->show();
  editor_->KeyTarget()->setFocus(Qt::OtherFocusReason);
}

void TZQEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignChildren();
}

void TZQEdit::AlignChildren() {
  const QRect client = rect().adjusted(pane_.Edit3D() ? 2 : 0, pane_.Edit3D() ? 2 : 0,
                                       pane_.Edit3D() ? -2 : 0, pane_.Edit3D() ? -2 : 0);
  const int bw = button_->StyleWidth();
  button_->setGeometry(client.right() + 1 - bw, client.top(), bw, client.height());
  if (!editor_) return;
  QWidget* w = editor_->Widget();
  const int h = std::min(w->height(), client.height());
  const int top = vert_align_ == zqengine::vaTop ? client.top()
                  : vert_align_ == zqengine::vaBottom
                      ? client.bottom() + 1 - h
                      : (client.top() + client.bottom() + 1 - h) / 2;
  w->setGeometry(client.left(), top, client.width() - bw, w->height());
}

void TZQEdit::EditorKeyDown(uikit::Word& key, uikit::TShiftState shift) {
  if (key >= 33 && key <= 40 && enter_mode_ && (shift & uikit::kKeyShifts) != uikit::ssAlt) {
    pane_.PaneKeyDown(key, shift);
    key = 0;
    return;
  }
  if (key == 113 /* F2 */ && (shift & uikit::kKeyShifts) == 0) {
    SetEnterMode(!enter_mode_);
    key = 0;
  }
}

void TZQEdit::EditorKeyPress(char16_t& key) {
  if (key == u'\r') {
    pane_.PaneKeyPress(key);
    key = 0;
  } else if (key == 27) {
    // Escape belongs to an open drop-down or popup first.
    QWidget* focus = QApplication::focusWidget();
    if (editor_ &&
        (!focus || focus == editor_->KeyTarget() || editor_->KeyTarget()->isAncestorOf(focus))) {
      char16_t escape = key;
      pane_.PaneKeyPress(escape);
      key = 0;
    }
  }
}

QWidget* TZQEdit::SelectAllForTyping() {
  SetEnterMode(true);
  if (!editor_ || !cell_) return nullptr;
  // What is typed replaces what the editor loaded.
  QWidget* target = editor_->KeyTarget();
  if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) memo->selectAll();
  if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
    combo->lineEdit()->selectAll();
  return target;
}

void TZQEdit::StartWithEvent(QEvent* event) {
  QWidget* target = SelectAllForTyping();
  if (!target) return;
  QApplication::sendEvent(target, event);
  ShowEditor();
}

void TZQEdit::StartWithText(const QString& text) {
  QWidget* target = SelectAllForTyping();
  if (!target) return;
  for (QChar ch : text) {
    // Backspace empties the selected text, as typed.
    QKeyEvent press(QEvent::KeyPress, ch == u'\b' ? Qt::Key_Backspace : 0, Qt::NoModifier,
                    QString(ch));
    QApplication::sendEvent(target, &press);
  }
  ShowEditor();
}

bool TZQEdit::CellClick(zqbase::Point cell, uikit::TShiftState shift) {
  bool taken = false;
  if (Editing() && ref_clicks_ && !(shift & (uikit::ssRight | uikit::ssMiddle | uikit::ssDouble)) &&
      !(cell == last_click_))
    taken = editor_->CellClick(cell);
  last_click_ = cell;
  return taken;
}

}  // namespace zqeditors
