/*
 * Routes the Cut, Copy, Paste, Delete and Select All commands either to the active sheet grid or
 * to a focused text control. HandlesTarget picks a kind for the target and stores it in kind_.
 * UpdateTarget and ExecuteTarget then branch on that stored kind, so HandlesTarget must have run
 * for the same target first. Grid work goes through the base action's enabling and handler logic
 * and then each command's GridOperation on the grid selection. Text work goes through EditEnabled
 * and EditOperation, which reach the underlying line edit, plain text edit or rich text edit
 * through OnText.
 */
#include "zqactions/edit_actions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "zqengine/clipboard.h"
#include "zqengine/sheet.h"

using zqengine::CanPaste;
using zqengine::CopyToClipboard;
using zqengine::CutToClipboard;
using zqengine::PasteFromClipboard;
using zqengine::TZQProRange;
using zqgridport::GetGrid;
using zqgridport::ZQActionGrid;

namespace zqactions {

namespace {

// The edit line of an editable combo box or of a spin box (which keeps the
// focus itself and lends it to its line), or the control itself.
QWidget* TextControl(QWidget* control) {
  // QComboBox::lineEdit returns null for a combo that is not editable, so such a combo has no text
  // control and OnText does nothing for it.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr) return combo->lineEdit();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(control); spin != nullptr) {
    // Only a direct child line edit counts; a spin box without one is not treated as an edit
    // control by IsEditControl.
    return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return control;
}

// A spin box is an edit line with arrows: it takes the editing commands too.
bool IsEditControl(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<QTextEdit*>(w) != nullptr ||
         (qobject_cast<QAbstractSpinBox*>(w) != nullptr && TextControl(w) != nullptr);
}

// Runs `op` on whichever text control `control` is.
template <class LineOp, class PlainOp, class RichOp>
void OnText(QWidget* control, LineOp line_op, PlainOp plain_op, RichOp rich_op) {
  QWidget* w = TextControl(control);
  // The three kinds are tried in this order and at most one lambda runs; a widget of none of them
  // leaves the caller's default value in place.
  if (auto* line = qobject_cast<QLineEdit*>(w); line != nullptr) {
    line_op(*line);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain != nullptr) {
    plain_op(*plain);
  } else if (auto* rich = qobject_cast<QTextEdit*>(w); rich != nullptr) {
    rich_op(*rich);
  }
}

bool ClipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText();
}

}  // namespace

// ---- TZQEditAction ----

bool TZQEditAction::HandlesTarget(QObject* target) {
  // Reset first, so a target that matches nothing keeps no kind left over from the previous call.
  kind_ = kNone;
  // The grid is tried first: a target the grid claims never reaches the text-control checks.
  if (TZQCustomAction::HandlesTarget(target)) {
    kind_ = kGrid;
  } else if (target != nullptr && target->isWidgetType()) {
    auto* w = static_cast<QWidget*>(target);
    // Text controls count only while they hold the focus, so the commands act on the control being
    // typed in.
    if (w->hasFocus()) {
      if (IsEditControl(w)) {
        kind_ = kEdit;
      } else if (auto* combo = qobject_cast<QComboBox*>(w);
                 combo != nullptr && combo->isEditable()) {
        // An editable combo is not itself a text control; its edit line is reached later through
        // TextControl.
        kind_ = kCombo;
      }
    }
  }
  return kind_ != kNone;
}

void TZQEditAction::UpdateTarget(QObject* target) {
  if (kind_ == kGrid) {
    TZQCustomAction::UpdateTarget(target);
  } else if (kind_ != kNone) {
    // The cast holds because kEdit and kCombo are only chosen for widget targets.
    SetEnabled(EditEnabled(static_cast<QWidget*>(target)));
  }
}

void TZQEditAction::ExecuteTarget(QObject* target) {
  if (kind_ == kGrid) {
    // A handler takes the operation over, whatever it leaves in ADefault.
    if (DoGridExecute()) return;
    // Without a handler, the command's own GridOperation does the grid work, and only when an
    // action grid exists.
    if (ZQActionGrid* grid = GetGrid(); grid != nullptr) GridOperation(grid);
  } else if (kind_ != kNone) {
    EditOperation(static_cast<QWidget*>(target));
  }
}

QString TZQEditAction::SelectedText(QWidget* control) {
  QString text;
  OnText(
      control, [&](QLineEdit& e) { text = e.selectedText(); },
      [&](QPlainTextEdit& e) { text = e.textCursor().selectedText(); },
      [&](QTextEdit& e) { text = e.textCursor().selectedText(); });
  return text;
}

bool TZQEditAction::HasSelection(QWidget* control) { return !SelectedText(control).isEmpty(); }

bool TZQEditAction::IsReadOnly(QWidget* control) {
  // A read-only spin box counts as read-only even if its edit line does not report it.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(control); spin != nullptr) {
    if (spin->isReadOnly()) return true;
  }
  // Starts as true, so a control that is none of the three text kinds counts as read-only and Cut,
  // Paste and Delete leave it alone.
  bool read_only = true;
  OnText(
      control, [&](QLineEdit& e) { read_only = e.isReadOnly(); },
      [&](QPlainTextEdit& e) { read_only = e.isReadOnly(); },
      [&](QTextEdit& e) { read_only = e.isReadOnly(); });
  return read_only;
}

// ---- Copy ----

TZQEditCopy::TZQEditCopy(QObject* owner) : TZQEditAction(owner) { SetMode(amReadOnly); }

// Copy, and Cut, which derives from it, is enabled only when the control has selected text; an
// empty selection gives an empty string.
bool TZQEditCopy::EditEnabled(QWidget* control) { return HasSelection(control); }

void TZQEditCopy::EditOperation(QWidget* control) {
  OnText(
      control, [](QLineEdit& e) { e.copy(); }, [](QPlainTextEdit& e) { e.copy(); },
      [](QTextEdit& e) { e.copy(); });
}

void TZQEditCopy::GridOperation(ZQActionGrid* grid) {
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr)
    CopyToClipboard(*selection);
}

// ---- Cut ----

TZQEditCut::TZQEditCut(QObject* owner) : TZQEditCopy(owner) { SetMode(amLimited); }

// This is stricter than the base rule for limited actions: design mode does not lift the grid's
// read-only option here.
bool TZQEditCut::IsGridEnabled(ZQActionGrid* grid) {
  if (!TZQEditAction::IsGridEnabled(grid)) return false;
  return !grid->GridSheet()->ReadOnly() && !grid->GridReadOnlyOption();
}

// A read-only control's text is only copied, never changed.
void TZQEditCut::EditOperation(QWidget* control) {
  if (IsReadOnly(control)) return;
  OnText(
      control, [](QLineEdit& e) { e.cut(); }, [](QPlainTextEdit& e) { e.cut(); },
      [](QTextEdit& e) { e.cut(); });
}

void TZQEditCut::GridOperation(ZQActionGrid* grid) {
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr)
    CutToClipboard(*selection);
}

// ---- Paste ----

bool TZQEditPaste::IsGridEnabled(ZQActionGrid* grid) {
  // Paste needs everything Cut needs, plus a selection that CanPaste accepts.
  if (!TZQEditCut::IsGridEnabled(grid)) return false;
  TZQProRange* selection = grid->GridSelection();
  return selection != nullptr && CanPaste(*selection, 0);
}

// Only clipboard text and ignore_ decide this; read-only controls are filtered out in
// EditOperation instead.
bool TZQEditPaste::EditEnabled(QWidget* /*control*/) { return ignore_ == 0 && ClipboardHasText(); }

void TZQEditPaste::EditOperation(QWidget* control) {
  if (ignore_ != 0 || IsReadOnly(control)) return;
  OnText(
      control, [](QLineEdit& e) { e.paste(); }, [](QPlainTextEdit& e) { e.paste(); },
      [](QTextEdit& e) { e.paste(); });
}

void TZQEditPaste::GridOperation(ZQActionGrid* grid) {
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr) {
    // ignore_ is handed on to the engine's paste here, while in text controls any nonzero ignore_
    // blocks pasting altogether.
    PasteFromClipboard(*selection, ignore_);
  }
}

// ---- Delete ----

void TZQEditDelete::EditOperation(QWidget* control) {
  if (IsReadOnly(control)) return;
  // With no selection, QLineEdit::del removes the character after the cursor, while the cursor
  // branches remove only selected text. textCursor returns a copy, but that copy edits the
  // control's own document, so the removal takes effect.
  OnText(
      control, [](QLineEdit& e) { e.del(); },
      [](QPlainTextEdit& e) { e.textCursor().removeSelectedText(); },
      [](QTextEdit& e) { e.textCursor().removeSelectedText(); });
}

void TZQEditDelete::GridOperation(ZQActionGrid* grid) {
  constexpr uint32_t kContents = 1;
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr)
    selection->Clear(kContents);
}

// ---- Select all ----

TZQEditSelectAll::TZQEditSelectAll(QObject* owner) : TZQEditAction(owner) { SetMode(amReadOnly); }

void TZQEditSelectAll::EditOperation(QWidget* control) {
  OnText(
      control, [](QLineEdit& e) { e.selectAll(); }, [](QPlainTextEdit& e) { e.selectAll(); },
      [](QTextEdit& e) { e.selectAll(); });
}

void TZQEditSelectAll::GridOperation(ZQActionGrid* grid) { grid->GridSelectAll(); }

}  // namespace zqactions
