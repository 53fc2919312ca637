/*
 * Connects the grid's editor site and comment host interfaces to the editor library's TZQEdit,
 * hint memo and hint window. ZQGridEditorHost owns a TZQEdit and answers its pane callbacks. It
 * turns the editor's key codes into Qt key events handed back to the pane through SiteKey, and
 * passes mode changes to the pane only when the mode differs. ZQGridComments filters mouse and
 * tooltip events on all four pane viewports. It shows a body cell's comment in a hint window that
 * a single-shot timer hides, and a title cell's comment in the standard QToolTip. The comment
 * editor is held through a QPointer, so a memo that deletes itself leaves it null.
 */
#include "zqgridedit/grid_editing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "zqengine/cell.h"
#include "zqengine/painter.h"
#include "zqengine/sector.h"

using zqeditors::kCommentHideTimeout;
using zqeditors::PrepareCommentHint;
using zqeditors::TZQEdit;
using zqeditors::TZQHintMemo;
using zqeditors::TZQHintRequest;
using zqeditors::TZQHintWindow;

namespace zqgridedit {

namespace {

// The Qt key of a navigation key code (33 to 40), 0 for any other.
int QtKeyOf(uikit::Word key) {
  switch (key) {
    case uikit::VK_PRIOR:
      return Qt::Key_PageUp;
    case uikit::VK_NEXT:
      return Qt::Key_PageDown;
    case uikit::VK_END:
      return Qt::Key_End;
    case uikit::VK_HOME:
      return Qt::Key_Home;
    case uikit::VK_LEFT:
      return Qt::Key_Left;
    case uikit::VK_UP:
      return Qt::Key_Up;
    case uikit::VK_RIGHT:
      return Qt::Key_Right;
    case uikit::VK_DOWN:
      return Qt::Key_Down;
    // A zero result tells PaneKeyDown to leave the key with the editor.
    default:
      return 0;
  }
}

// Only Shift, Ctrl and Alt carry over; any other bits in the shift state are dropped.
Qt::KeyboardModifiers ModifiersOf(uikit::TShiftState shift) {
  Qt::KeyboardModifiers m;
  if (shift & uikit::ssShift) m |= Qt::ShiftModifier;
  if (shift & uikit::ssCtrl) m |= Qt::ControlModifier;
  if (shift & uikit::ssAlt) m |= Qt::AltModifier;
  return m;
}

}  // namespace

void InstallGridEditing() {
  zqgrid::SetEditorHostFactory(
      [](zqgrid::ZQEditorSite& site) -> std::unique_ptr<zqgrid::ZQEditorHost> {
        // The grid's editor site is always one of its panes.
        auto* view = dynamic_cast<zqgrid::TZQView*>(&site);
        // A site that is not a TZQView gets no editor host.
        if (view == nullptr) return nullptr;
        return std::make_unique<ZQGridEditorHost>(*view);
      });
  zqgrid::SetCommentHostFactory(
      [](zqgrid::TZQGrid& grid) { return std::make_unique<ZQGridComments>(grid); });
}

// ---- ZQGridEditorHost ----

ZQGridEditorHost::ZQGridEditorHost(zqgrid::TZQView& view)
    : view_(view), host_(new TZQEdit(*this)) {}

// Clears the editing flag on the open cell before deleting the editor, so the cell is not left
// marked as being edited; the QPointer is null if the editor was already deleted elsewhere.
ZQGridEditorHost::~ZQGridEditorHost() {
  if (host_) {
    if (zqengine::TZQCell* cell = host_->Cell())
      cell->SetState(zqengine::TZQPersistent::kEditing, false);
    delete host_.data();
  }
}

bool ZQGridEditorHost::EditCell(zqengine::TZQCell* cell, zqgridport::TZQEditMode mode) {
  // With a null cell the enter mode is left as it was; the editor's own result is returned.
  if (cell != nullptr) host_->SetEnterMode(mode == zqgridport::TZQEditMode::kEnter);
  const bool stored = host_->EditCell(cell);
  EditModeChanged();
  return stored;
}

void ZQGridEditorHost::Cancel() {
  host_->Cancel();
  EditModeChanged();
}

zqgridport::TZQEditMode ZQGridEditorHost::EditMode() const {
  if (!host_->Editing()) return zqgridport::TZQEditMode::kClosed;
  return host_->EnterMode() ? zqgridport::TZQEditMode::kEnter : zqgridport::TZQEditMode::kEdit;
}

// The key's text replaces whatever the editor loaded for the cell.
bool ZQGridEditorHost::StartWithKey(QKeyEvent* event) {
  if (!OpenForTyping()) return false;
  host_->StartWithText(event->text());
  EditModeChanged();
  return true;
}

bool ZQGridEditorHost::StartWithInput(QInputMethodEvent* event) {
  if (!OpenForTyping()) return false;
  host_->StartWithEvent(event);
  EditModeChanged();
  return true;
}

bool ZQGridEditorHost::OpenForTyping() {
  zqengine::TZQSection* section = view_.Section();
  const zqbase::Point p = view_.Current();
  if (section == nullptr || !view_.CanEdit(p)) return false;
  // The typed character opens the cell (made when missing) in Enter mode
  // and replaces what the editor loaded.
  zqengine::TZQCell* cell = host_->Cell();
  // The editor's cell is reused only if its top-left is the current cell; for example, an editor
  // still on 2,3 after the cursor moved to 4,3 gets the cell at 4,3.
  if (cell == nullptr || cell->GetRect().left != p.x || cell->GetRect().top != p.y)
    cell = section->GetOrCreateCell(p);
  if (cell == nullptr) return false;
  // An editor already open on this cell keeps its current mode.
  if (host_->Cell() != cell) {
    host_->SetEnterMode(true);
    host_->EditCell(cell);
  }
  // If the editor failed to open, the pane still hears the mode (closed) before this returns
  // false.
  if (!host_->Editing()) {
    EditModeChanged();
    return false;
  }
  return true;
}

bool ZQGridEditorHost::CellClick(zqbase::Point cell, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers, bool double_click) {
  // Both the keyboard modifiers and the pressed button are folded into one shift state; ssDouble
  // marks a double click.
  auto shift = static_cast<uikit::TShiftState>(uikit::ShiftFromModifiers(modifiers) |
                                               uikit::ShiftFromButtons(button));
  if (double_click) shift = static_cast<uikit::TShiftState>(shift | uikit::ssDouble);
  return host_->CellClick(cell, shift);
}

QRect ZQGridEditorHost::CellRect(zqengine::TZQCell& cell) const {
  QRect pixels;
  view_.CellsToPixels(view_.ExpandMerged(cell.GetRect()), pixels, 0);
  // Inside the cell's frame, as the painter clips its content.
  const zqengine::FrameStyle frame = zqengine::FrameStyleOf(static_cast<uint8_t>(cell.Frame()));
  // Without an inset only the right and bottom edges lose a pixel; an inset of 2 turns a 100 by 20
  // rectangle into 96 by 16.
  if (frame.inset == 0) {
    pixels.adjust(0, 0, -1, -1);
  } else {
    pixels.adjust(frame.inset, frame.inset, -frame.inset, -frame.inset);
  }
  return pixels;
}

bool ZQGridEditorHost::SendKey(int qt_key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(QEvent::KeyPress, qt_key, modifiers);
  // A synthetic key press is routed through the pane as if the grid had received it; the result is
  // the pane's own.
  return view_.SiteKey(&event);
}

void ZQGridEditorHost::PaneKeyDown(uikit::Word& key, uikit::TShiftState shift) {
  // The key is passed on but left unchanged, so the editor still sees it.
  if (const int qt_key = QtKeyOf(key)) SendKey(qt_key, ModifiersOf(shift));
}

void ZQGridEditorHost::PaneKeyPress(char16_t& key) {
  // Enter moves on (Shift as the keyboard holds it now); Escape cancels.
  if (key == u'\r') SendKey(Qt::Key_Return, QApplication::keyboardModifiers() & Qt::ShiftModifier);
  // 27 is the Escape character code.
  if (key == 27) SendKey(Qt::Key_Escape, Qt::NoModifier);
}

bool ZQGridEditorHost::PaneTab(bool backward) {
  // Without the option, this returns false and Tab is not handled here.
  if (!view_.Grid()->HasOption(zqgridport::oTabKeys)) return false;
  return SendKey(backward ? Qt::Key_Backtab : Qt::Key_Tab,
                 backward ? Qt::ShiftModifier : Qt::NoModifier);
}

void ZQGridEditorHost::EditModeChanged() {
  // The host reports every change; the pane hears each new mode once.
  const zqgridport::TZQEditMode mode = EditMode();
  // last_mode_ starts closed, so an initial report of a closed editor is swallowed.
  if (mode == last_mode_) return;
  last_mode_ = mode;
  view_.SiteEditModeChanged(mode);
}

// True when the focus policy includes the Tab bit, as StrongFocus does and ClickFocus does not.
bool ZQGridEditorHost::GridTabStop() const { return view_.Grid()->focusPolicy() & Qt::TabFocus; }

void ZQGridEditorHost::SetGridTabStop(bool on) {
  // While the editor shows, Tab out of it never lands on the grid itself.
  view_.Grid()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void ZQGridEditorHost::FocusGrid() {
  zqgrid::TZQGrid* grid = view_.Grid();
  // A hidden or disabled grid is not given focus.
  if (grid->isVisible() && grid->isEnabled()) grid->setFocus(Qt::OtherFocusReason);
}

// ---- ZQGridComments ----

ZQGridComments::ZQGridComments(zqgrid::TZQGrid& grid) : grid_(grid) {
  // The body's viewport (sClient) is watched too; eventFilter tells it apart from the title bands.
  for (zqengine::TZQSector kind :
       {zqengine::sCols, zqengine::sRows, zqengine::sTitle, zqengine::sClient})
    grid_.View(kind)->viewport()->installEventFilter(this);
  tip_timer_.setSingleShot(true);
  // The single-shot timer is started with the hint's timeout in ShowTipAt and hides the tip when
  // it fires.
  connect(&tip_timer_, &QTimer::timeout, this, [this] { HideTip(); });
}

ZQGridComments::~ZQGridComments() {
  // The tip forgets the pane while the grid is still whole.
  if (tip_) tip_->hide();
  tip_.reset();
  for (zqengine::TZQSector kind :
       {zqengine::sCols, zqengine::sRows, zqengine::sTitle, zqengine::sClient})
    grid_.View(kind)->viewport()->removeEventFilter(this);
}

void ZQGridComments::OpenEditor(zqengine::TZQCell& cell) {
  // Any open memo is closed and stored first, so at most one comment editor exists.
  CloseEditor(true);
  HideTip();
  memo_ = new TZQHintMemo(*this, cell);
}

void ZQGridComments::CloseEditor(bool store) {
  if (memo_) memo_->Close(store);
  // The pointer is cleared whether or not an editor was open.
  memo_ = nullptr;
}

// Called when the memo closes itself; focus returns to the grid only if it is shown.
void ZQGridComments::CommentEditorClosed() {
  memo_ = nullptr;
  if (grid_.isVisible()) grid_.setFocus(Qt::OtherFocusReason);
}

QRect ZQGridComments::CellPixels(const zqbase::Rect& cells) const {
  QRect pixels;
  // Cells not mapped to pixels give an empty rectangle.
  if (!grid_.Body()->CellsToPixels(grid_.Body()->ExpandMerged(cells), pixels, 0)) return {};
  return pixels;
}

std::optional<zqbase::Rect> ZQGridComments::CellAt(QPoint point) const {
  zqbase::Point cell;
  // Points past the content give no cell; a point in a merged area gives the whole merged
  // rectangle.
  if (!grid_.Body()->PointToCell(point, false, cell)) return std::nullopt;
  return grid_.Body()->ExpandMerged({cell.x, cell.y, cell.x + 1, cell.y + 1});
}

void ZQGridComments::SetCommentRect(const QRect& rect, bool shown) {
  // A hidden comment passes no pane to the grid.
  grid_.SetCommentRect(shown ? grid_.Body() : nullptr, rect);
}

void ZQGridComments::InvalidateConnector(const QRect& rect) {
  grid_.Body()->viewport()->update(rect);
}

void ZQGridComments::HideTip() {
  tip_timer_.stop();
  // Forgetting the cell makes the next ShowTipAt build the tip again.
  tip_cell_.reset();
  if (tip_ && tip_->isVisible()) tip_->hide();
}

bool ZQGridComments::ShowTipAt(QPoint pos) {
  zqgrid::TZQView* body = grid_.Body();
  const std::optional<zqbase::Rect> cell = CellAt(pos);
  if (body->Section() == nullptr || !cell) {
    HideTip();
    return false;
  }
  TZQHintRequest request;
  // The hint is read at the rectangle's top-left, which is the origin of a merged area.
  request.text = QString::fromStdString(body->Section()->CellHint({cell->left, cell->top}));
  if (!request.text.isEmpty()) PrepareCommentHint(*this, pos, request);
  // A tip shows only when the prepared request asks for a comment window.
  if (request.text.isEmpty() || !request.comment_window) {
    HideTip();
    return false;
  }
  // The tip already showing for this cell is kept, and its hide timer is not restarted.
  if (tip_cell_ && *tip_cell_ == *cell && tip_ && tip_->isVisible()) return true;
  if (!tip_) tip_ = std::make_unique<TZQHintWindow>();
  tip_->setFont(grid_.font());
  const QFontMetrics metrics(grid_.font());
  // Text wraps at 300 pixels; the window adds 6 by 2 pixels, so 120 by 30 pixels of text gives a
  // 126 by 32 window.
  const QRect text = metrics.boundingRect(QRect(0, 0, 300, 10000), Qt::TextWordWrap, request.text);
  // HideTip clears tip_cell_, so the new cell must be recorded after it.
  HideTip();
  tip_cell_ = cell;
  tip_->ActivateHintData(QRect(request.position, text.size() + QSize(6, 2)), request.text, this);
  tip_timer_.start(request.hide_timeout);
  return true;
}

bool ZQGridComments::TitleTip(zqgrid::TZQView& view, QPoint pos, QPoint global) {
  // No tip while the mouse drags or a comment editor is open; a title
  // cell's comment shows in the standard tip, with no connector.
  QString text;
  zqbase::Point cell;
  // Points past the title content give no cell, which hides the tooltip.
  if (!MouseTracking() && !CommentEditorOpen() && view.Section() != nullptr &&
      view.PointToCell(pos, false, cell))
    text = QString::fromStdString(view.Section()->CellHint(cell));
  if (text.isEmpty()) {
    QToolTip::hideText();
    return false;
  }
  QToolTip::showText(global, text, view.viewport(), QRect(), kCommentHideTimeout);
  return true;
}

bool ZQGridComments::eventFilter(QObject* watched, QEvent* event) {
  // The body is recognised by its viewport.
  const bool body = watched == grid_.Body()->viewport();
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      uikit::Guarded([&] {
        // A grid whose comments are switched off shows no tips.
        if (!grid_.ShowHint()) {
          HideTip();
          return;
        }
        if (body) {
          ShowTipAt(help->pos());
          return;
        }
        // The body pane (sClient) is left out here; only the three title panes use the standard
        // tooltip.
        for (zqengine::TZQSector kind : {zqengine::sCols, zqengine::sRows, zqengine::sTitle}) {
          if (watched == grid_.View(kind)->viewport())
            TitleTip(*grid_.View(kind), help->pos(), help->globalPos());
        }
      });
      // The tooltip event is always consumed, so Qt shows no default tooltip on these viewports.
      return true;
    }
    case QEvent::MouseMove:
      // The tip goes when the mouse leaves its cell.
      if (body && tip_cell_) {
        const std::optional<zqbase::Rect> cell =
            CellAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!cell || !(*cell == *tip_cell_)) HideTip();
      }
      break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
      // Leaving the body, pressing a button or turning the wheel hides the tip.
      if (body) HideTip();
      break;
    default:
      break;
  }
  // Other events go on to the panes; the filter never blocks them.
  return QObject::eventFilter(watched, event);
}

}  // namespace zqgridedit
