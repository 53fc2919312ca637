/*
 * Cell editors for a spreadsheet grid, built on Qt line edits, plain-text edits and combo boxes,
 * together with the class tokens and registration that tie them to cell classes. Each editor reads
 * a cell with LoadCell and writes it back with StoreCell. LoadCell's result tells the host which
 * button style to show and, for numbers, whether clicked cells may be inserted as references.
 * Layout passes the cell's indent and horizontal alignment, which the text editors keep and reuse
 * when fitting their height through the shared margin and text-measuring helpers. CreateCellEditor
 * maps a class token to a new editor by address, and RegisterZQEditors tells the manager which
 * editors serve which cell classes.
 */
#include "zqeditors/editors.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextOption>
#include <QTimer>
#include <cmath>
#include <set>

#include "jxctrls/dateparse.h"
#include "uikit/editmask.h"
#include "zqbase/format.h"
#include "zqbase/text.h"
#include "zqengine/cells.h"
#include "zqengine/helpers.h"
#include "zqengine/sector.h"

namespace zqeditors {

namespace {

// Passes the byte count explicitly, so the whole string is decoded as UTF-8, embedded zero bytes
// included.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) { return s.toStdString(); }

// Read on every call, so the mark in use follows the current default format settings.
char DecimalMark() { return zqbase::DefaultFormatSettings().decimal_separator; }

// The Qt alignment of a cell's horizontal alignment.
Qt::Alignment HorzAlignment(zqengine::TZQHorzAlign align) {
  // Any value other than haRight and haCenter falls through to AlignLeft.
  return align == zqengine::haRight    ? Qt::AlignRight
         : align == zqengine::haCenter ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
}

// Moves the caret to the end after the current event, as the host expects
// once loading is over.
void CaretToEnd(QLineEdit* edit) {
  // With edit as the context object, the queued call runs once control returns to the event loop
  // and is dropped if edit is destroyed first; end(false) moves the caret without selecting.
  QTimer::singleShot(0, edit, [edit] { edit->end(false); });
}

}  // namespace

// Characters a number may contain: '+' always, '-' when signed, and the exponent letters only
// together with a decimal point. format_chars adds '#' and ',' and uses '.' as the point, as
// format patterns do, instead of the locale's mark. With a ',' mark, NumberChars(false, true,
// false) gives "0123456789+-Ee,".
std::string NumberChars(bool no_decimal, bool is_signed, bool format_chars) {
  std::string chars = "0123456789+";
  if (is_signed) chars += '-';
  if (format_chars) chars += "#,";
  if (!no_decimal) {
    chars += "Ee";
    chars += format_chars ? '.' : DecimalMark();
  }
  return chars;
}

// Filters text down to the characters found in allowed, keeping their order: "1 2a3" checked
// against the digits gives "123", and empty input gives an empty result.
std::string KeepChars(std::string_view text, std::string_view allowed) {
  std::string kept;
  for (char c : text)
    if (allowed.find(c) != std::string_view::npos) kept += c;
  return kept;
}

// The indent goes on the left unless the text is right-aligned, and on the right unless it is
// left-aligned, so centred text gets it on both sides: indent 4 centred gives (4, 0, 4, 0). A zero
// or negative indent gives no margins.
QMargins IndentMargins(int indent, zqengine::TZQHorzAlign align) {
  if (indent <= 0) return {};
  return {align == zqengine::haRight ? 0 : indent, 0, align == zqengine::haLeft ? 0 : indent, 0};
}

int TextHeight(const QWidget& widget, int indent, zqengine::TZQHorzAlign align,
               const QString& text) {
  // The tall rectangle leaves the wrapping width, which is the widget's width less the indent, as
  // the only limit on the measured text.
  QRect r(0, 0, widget.width(), 10240);
  r = r.marginsRemoved(IndentMargins(indent, align));
  const int h = QFontMetrics(widget.font()).boundingRect(r, Qt::TextWordWrap, text).height();
  const QWidget* parent = widget.parentWidget();
  // Capped at the parent's contents height, so a long text cannot make the editor taller than its
  // parent's contents area.
  return parent ? std::min(h, parent->contentsRect().height()) : h;
}

// ---- TZQMemo ----

TZQMemo::TZQMemo(QWidget* parent) : TControlOf(parent) {
  // No frame, no scroll bars and no document margin, so the widget's height is just the text
  // height that FitHeight measures.
  setFrameStyle(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  // Every text change refits the height, so the memo grows and shrinks line by line while typing.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { FitHeight(); });
}

int TZQMemo::LoadCell(zqengine::TZQCell& cell) {
  // A string-list cell is shown one entry per line; any other cell shows its value as a string.
  if (auto* lines = dynamic_cast<zqengine::TZQCStrings::LinesObject*>(cell.AsObject())) {
    QStringList text;
    for (int i = 0; i < lines->list.Count(); ++i) text << Q(lines->list[i]);
    setPlainText(text.join('\n'));
  } else
    setPlainText(Q(cell.AsVariant().AsString()));
  FitHeight();
  moveCursor(QTextCursor::End);
  return esNormal;
}

void TZQMemo::StoreCell(zqengine::TZQCell& cell) {
  // Line breaks are stored as CR LF pairs.
  cell.SetAsString(S(toPlainText().replace('\n', "\r\n")));
}

void TZQMemo::Layout(const TZQLayout& layout) {
  // Kept because FitHeight measures with the same indent and alignment.
  indent_ = layout.indent;
  align_ = layout.align;
  // The indent is applied as viewport margins, outside the text area.
  setViewportMargins(IndentMargins(indent_, align_));
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(HorzAlignment(align_));
  document()->setDefaultTextOption(option);
  FitHeight();
}

void TZQMemo::FitHeight() {
  // The dot keeps a trailing empty line counted. The memo lays its lines
  // out with the font's leading between them, which the measure leaves out.
  const QFontMetrics fm(font());
  int h = TextHeight(*this, indent_, align_, toPlainText() + ".");
  // Adds the leading once per measured line, plus one pixel: with a line height of 16, leading 2
  // and h = 48, that is 3 lines, so h becomes 48 + 6 + 1 = 55.
  h += (h / std::max(1, fm.height())) * std::max(0, fm.leading()) + 1;
  // Only a positive height that differs from the current one causes a resize; the width is kept.
  if (h > 0 && h != height()) resize(width(), h);
}

// ---- TZQMaskEdit ----

TZQMaskEdit::TZQMaskEdit(QWidget* parent) : TControlOf(parent) {
  setFrame(false);
  // Frameless and refitted on every text change, like the memo.
  connect(this, &QLineEdit::textChanged, this, [this] { FitHeight(); });
}

// An empty mask removes any input mask; otherwise the display-format mask is turned into a Qt
// input mask using the current date and time separators.
void TZQMaskEdit::SetEditMask(const std::string& mask) {
  if (mask.empty()) {
    setInputMask({});
    return;
  }
  const auto& fs = zqbase::DefaultFormatSettings();
  setInputMask(uikit::TranslateEditMask(mask, fs.date_separator, fs.time_separator).input_mask);
}

int TZQMaskEdit::LoadCell(zqengine::TZQCell& cell) {
  // The mask is set before the text, so the text is taken in under the mask of this cell.
  SetEditMask(cell.DisplayFormat());
  setText(Q(cell.GetText()));
  FitHeight();
  // The caret is sent to the end only when HasMask() reports no mask.
  if (!HasMask()) CaretToEnd(this);
  return esNormal;
}

void TZQMaskEdit::StoreCell(zqengine::TZQCell& cell) {
  // The text goes in as a string variant, whatever the cell's class.
  cell.SetAsVariant(zqbase::Variant(S(text())));
}

void TZQMaskEdit::Layout(const TZQLayout& layout) {
  indent_ = layout.indent;
  align_ = layout.align;
  // Text is always centred vertically; the horizontal part follows the cell.
  setAlignment(HorzAlignment(align_) | Qt::AlignVCenter);
  UpdateMargins();
}

void TZQMaskEdit::UpdateMargins() { setTextMargins(IndentMargins(indent_, align_)); }

void TZQMaskEdit::FitHeight() {
  // The appended dot keeps an empty text one line tall.
  const int h = TextHeight(*this, indent_, align_, text() + ".");
  if (h > 0 && h != height()) resize(width(), h);
}

// ---- TZQNumEdit ----

TZQNumEdit::TZQNumEdit(QWidget* parent) : TZQMaskEdit(parent) { display_format_ = "0"; }

void TZQNumEdit::SetDisplayFormat(const std::string& format) {
  // Only the first ';'-separated section counts. It is stripped to number-format characters before
  // being compared with the current format, and an unchanged result returns without touching the
  // text or the step.
  std::string f = zqengine::TextBefore(format, ';');
  const bool percent = f.find('%') != std::string::npos;
  f = KeepChars(f, NumberChars(false, true, true));
  if (f == display_format_) return;
  const size_t dot = f.find('.');
  // A format with no decimal point makes the editor whole-number only.
  integer_only_ = dot == std::string::npos;
  // A percentage shows the value a hundred times: two more decimals.
  if (!integer_only_ && percent && !f.empty()) f += "##";
  display_format_ = f;
  WriteText();
  increment_ = 1.0;
  // The spin step is one unit of the last decimal place: "0.00" gives 0.01, and the percentage
  // "#,##0.00%" becomes "#,##0.00##" with a step of 0.0001. The step is recomputed only when the
  // format changes.
  if (!integer_only_)
    for (size_t i = dot + 1; i < f.size(); ++i)
      if (f[i] == '#' || f[i] == '0') increment_ /= 10;
}

void TZQNumEdit::WriteText() {
  // While updating_ is set, Validate returns at once, so any Validate reached during this setText
  // leaves value_ as it was just set.
  updating_ = true;
  setText(Q(zqbase::FormatFloat(display_format_, value_)));
  updating_ = false;
}

zqengine::TZQSheet* TZQNumEdit::SheetOf(zqengine::TZQCell& cell) const {
  return dynamic_cast<zqengine::TZQSheet*>(cell.Sheet());
}

void TZQNumEdit::Validate() {
  if (updating_) return;
  const std::string t = S(text());
  // A formula text is evaluated on the sheet without its leading '=', and the result becomes the
  // value.
  if (formula_allowed_ && !t.empty() && t[0] == '=' && sheet_) {
    zqbase::Variant result;
    sheet_->Evaluate(t.substr(1), nullptr, result);
    value_ = result.AsDouble();
    return;
  }
  std::string number = t;
  // A whole-number editor reads only the whole part: "2.5" is 2, not 25.
  if (integer_only_) number = zqengine::TextBefore(number, DecimalMark());
  // Only plain number characters survive, so grouping marks are dropped: "1,234.5" with a '.' mark
  // reads as 1234.5. An empty remainder reads as 0.
  number = KeepChars(number, NumberChars(integer_only_, true, false));
  value_ = number.empty() ? 0.0 : zqbase::StrToFloat(number);
}

double TZQNumEdit::GetValue() {
  // Parses the current text on each call, so the value follows what was typed.
  Validate();
  return value_;
}

void TZQNumEdit::SetValue(double value) {
  if (integer_only_) value = std::nearbyint(value);  // half to even
  // So a whole-number editor stores 2.5 as 2 and 3.5 as 4.
  value_ = value;
  WriteText();
  // Marked modified so that StoreCell writes the new value back.
  setModified(true);
}

int TZQNumEdit::LoadCell(zqengine::TZQCell& cell) {
  // A new cell forgets any reference inserted by CellClick.
  ref_start_ = -1;
  ref_length_ = 0;
  int answer = esNormal;
  // Hint letters are case-insensitive here. 'S' asks for a spinner button and 'F' allows formulas
  // and cell references. Whatever remains after removing them is used as the display format, so
  // the hint "0.0s" gives a spinner with format "0.0".
  std::string hint = zqbase::UpperCase(cell.EditorHint());
  if (hint.find('S') != std::string::npos) answer = esSpinner;
  formula_allowed_ = hint.find('F') != std::string::npos;
  if (formula_allowed_) answer |= kAcceptsCellRefs;
  std::erase(hint, 'S');
  std::erase(hint, 'F');
  sheet_ = SheetOf(cell);
  SetDisplayFormat(hint.empty() ? cell.DisplayFormat() : hint);
  try {
    // A formula cell whose text starts with '=' is shown as that formula when formulas are
    // allowed; any other cell is shown as its number, formatted.
    const std::string formula = cell.AsString();
    if (dynamic_cast<zqengine::TZQCFormula*>(&cell) && formula_allowed_ && !formula.empty() &&
        formula[0] == '=') {
      setText(Q(formula));
    } else {
      if (display_format_.empty())
        integer_only_ = dynamic_cast<zqengine::TZQCInteger*>(&cell) != nullptr;
      SetValue(cell.AsVariant().AsDouble());
    }
  } catch (const std::exception&) {
    // Any std::exception raised while reading the cell shows 0.
    SetValue(0);
  }
  CaretToEnd(this);
  // SetValue marked the editor modified. Clearing that flag here means a cell that is only opened
  // and closed is not written back.
  setModified(false);
  return answer;
}

void TZQNumEdit::StoreCell(zqengine::TZQCell& cell) {
  // Nothing is written unless the text was edited, or SetValue ran, since loading.
  if (!isModified()) return;
  const QString t = text();
  // A formula text goes back as a string, and only on formula cells; everything else is parsed
  // into a number through GetValue.
  if (dynamic_cast<zqengine::TZQCFormula*>(&cell) && formula_allowed_ && t.startsWith('='))
    cell.SetAsString(S(t));
  else
    cell.SetAsVariant(zqbase::Variant(GetValue()));
}

bool TZQNumEdit::IsValidChar(char16_t ch) const {
  // In a formula-allowed editor, '=' is always accepted, and once the text holds an '=' every
  // character is accepted.
  const bool has_formula = formula_allowed_ && text().contains('=');
  if (formula_allowed_) {
    if (has_formula) return true;
    if (ch == u'=') return true;
  }
  QString rest = text();
  // The selected part is about to be overwritten and is left out. Typing over a selected decimal
  // mark may therefore put in a new mark, while a second mark anywhere else is refused.
  if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
  const bool no_decimal = integer_only_ || rest.contains(QChar(DecimalMark()));
  // Backspace always passes; carriage return and non-ASCII characters never do, and that check
  // comes before the narrowing cast below.
  if (ch == 8) return true;
  if (ch == '\r' || ch > 0x7F) return false;
  return NumberChars(no_decimal, true, false).find(static_cast<char>(ch)) != std::string::npos;
}

void TZQNumEdit::KeyPress(char16_t& key) {
  TZQMaskEdit::KeyPress(key);
  // Control characters other than backspace are left to the base class and the host; a refused
  // character is set to 0.
  if (key >= 0x20 || key == 8) {
    if (!IsValidChar(key)) key = 0;
  }
}

void TZQNumEdit::KeyDown(uikit::Word& key, uikit::TShiftState shift) {
  // Any key breaks the link to the last inserted reference, so the next cell click inserts at the
  // caret or selection instead of replacing that reference.
  ref_start_ = -1;
  ref_length_ = 0;
  // Shift alone, with no other modifier, plus Up or Down steps by increment_ and consumes the key;
  // every other combination goes to the base class.
  if ((shift & uikit::kKeyShifts) == uikit::ssShift &&
      (key == uikit::VK_UP || key == uikit::VK_DOWN)) {
    SetValue(GetValue() + (key == uikit::VK_UP ? increment_ : -increment_));
    key = 0;
    return;
  }
  TZQMaskEdit::KeyDown(key, shift);
}

void TZQNumEdit::ButtonClick(bool upper_half) {
  // The upper half steps up and the lower half steps down, by the same increment as Shift+Up/Down.
  SetValue(GetValue() + (upper_half ? increment_ : -increment_));
}

bool TZQNumEdit::CellClick(zqbase::Point cell) {
  const QString name = Q(zqengine::CellName(cell));
  // Right after a click, and with no selection, the span of the last inserted reference is
  // replaced, so repeated clicks swap the reference instead of adding more. With "=A1+" and the
  // caret at 4, a click on B2 gives "=A1+B2", and a click on C3 after that gives "=A1+C3".
  int start = ref_start_;
  int length = ref_length_;
  if (length == 0 || hasSelectedText()) {
    start = hasSelectedText() ? selectionStart() : cursorPosition();
    length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  }
  // The replacement is first tried on a copy, and only a text that starts with '=' in an editor
  // tied to a sheet goes further.
  QString t = text();
  t.replace(start, length, name);
  t = t.trimmed();
  if (!t.startsWith('=') || !sheet_) return false;
  // The trial evaluation sees the text without '=' and with every parenthesis removed, so
  // parentheses that are not yet balanced in a formula being typed play no part.
  t.remove(0, 1).remove('(').remove(')');
  try {
    zqbase::Variant result;
    sheet_->Evaluate(S(t), nullptr, result, true);
  } catch (const std::exception&) {
    return false;  // the reference would not make a formula: leave the text
  }
  // The real edit replaces the same span in the widget, then remembers the new reference's span
  // and puts the caret after it.
  setSelection(start, length);
  insert(name);
  ref_start_ = start;
  ref_length_ = static_cast<int>(name.size());
  setCursorPosition(start + ref_length_);
  setModified(true);
  return true;
}

// ---- TZQPickEdit ----

TZQPickEdit::TZQPickEdit(QWidget* parent) : TControlOf(parent), list_(new QComboBox(this)) {
  // The combo box is a child of this widget and takes the focus for it; NoInsert keeps typed text
  // out of the item list.
  list_->setEditable(true);
  list_->setFrame(false);
  list_->setInsertPolicy(QComboBox::NoInsert);
  setFocusProxy(list_);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::darkBlue);
  setPalette(p);
}

void TZQPickEdit::HookKeys(HostKeyDown key_down, HostKeyPress key_press) {
  host_key_down_ = std::move(key_down);
  host_key_press_ = std::move(key_press);
  // The list has the focus and takes the keys; its line edit gets those it
  // passes on straight, and those sent to it.
  list_->installEventFilter(this);
  // A non-editable list has no line edit, so only the list itself is filtered.
  if (QLineEdit* edit = list_->lineEdit()) edit->installEventFilter(this);
}

// Key presses go to the host first as a virtual key and then as a character. The host consumes
// either one by setting it to 0, which stops Qt from handling the event. Other events, and every
// event while no key-down handler is set, take the usual path.
bool TZQPickEdit::eventFilter(QObject* watched, QEvent* event) {
  // The list is a plain Qt widget: its keys reach the host through here.
  if (event->type() != QEvent::KeyPress || !host_key_down_)
    return TControlOf::eventFilter(watched, event);
  auto* e = static_cast<QKeyEvent*>(event);
  uikit::Word key = uikit::KeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  if (key != 0) {
    host_key_down_(key, uikit::ShiftFromModifiers(e->modifiers()));
    if (key == 0) return true;
  }
  if (const char16_t typed = uikit::CharFromKeyEvent(*e); typed != 0 && host_key_press_) {
    char16_t ch = typed;
    host_key_press_(ch);
    if (ch == 0) return true;
  }
  // Keys the host left alone go on to the list or its line edit.
  return false;
}

// The sample "Aj" has both a tall capital and a descender, so the measure covers a full line; the
// parent's contents height caps it as in TextHeight.
int TZQPickEdit::GetItemHeight() const {
  // One line of text, however narrow the control is for now.
  const int h = QFontMetrics(font())
                    .boundingRect(QRect(0, 0, 10240, 10240), Qt::TextWordWrap, QStringLiteral("Aj"))
                    .height();
  const QWidget* parent = parentWidget();
  return parent ? std::min(h, parent->contentsRect().height()) : h;
}

void TZQPickEdit::resizeEvent(QResizeEvent* event) {
  TControlOf::resizeEvent(event);
  // Any new bounds keep the height of one item.
  if (const int h = GetItemHeight(); h > 0 && height() != h) {
    // Changing the height raises another resize event, and that event reaches the layout of the
    // list below.
    resize(width(), h);
    return;
  }
  // The list's own frame and arrow lie outside the visible area: the
  // host's button takes the arrow's place.
  QStyleOptionComboBox option;
  option.initFrom(list_);
  option.editable = list_->isEditable();
  const QRect arrow_rect =
      list_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list_);
  // 15 pixels are used when the style gives no arrow rectangle.
  const int arrow = arrow_rect.isValid() ? arrow_rect.width() : 15;
  // The list overhangs this widget by 3 pixels on each side and by the arrow's width on the right,
  // so its frame and arrow are clipped away. At 100 x 20 with a 15-pixel arrow, the list gets (-3,
  // -3, 121, 26).
  list_->setGeometry(-3, -3, width() + 6 + arrow, height() + 6);
}

// Case-insensitive search that starts at index 1 and checks index 0 last. With three items the
// order is 1, 2, 0, so item 0 is returned only when no later item matches. An empty list returns
// -1 and never reaches the modulo.
int TZQPickEdit::FindExact(const QString& text) const {
  const int n = list_->count();
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;
    if (list_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

bool TZQPickEdit::LoadLines(zqengine::TZQCell& cell) {
  // Back to one item's height and an empty list before each load, so items never pile up across
  // cells.
  resize(width(), GetItemHeight());
  list_->clear();
  auto* lines = dynamic_cast<zqengine::TZQCStrings::LinesObject*>(cell.AsObject());
  if (!lines) return false;
  for (int i = 0; i < lines->list.Count(); ++i) list_->addItem(Q(lines->list[i]));
  // The cell's integer value is the selected index.
  list_->setCurrentIndex(cell.AsInteger());
  return true;
}

int TZQPickEdit::LoadCell(zqengine::TZQCell& cell) {
  if (LoadLines(cell)) return esNormal;
  // Earlier entries of the column, sorted, duplicates once, at most 50.
  std::set<QString, bool (*)(const QString&, const QString&)> items(
      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // The cell's column is scanned from row 0 to the cell's bottom edge, in sheet coordinates; a
  // section cell's rectangle is converted first. Only the first line of each entry is kept. The
  // case-insensitive set merges entries that differ only in case, and the scan stops once 50
  // distinct entries are held.
  if (auto* sheet = dynamic_cast<zqengine::TZQSheet*>(cell.Sheet())) {
    zqbase::Rect r = cell.GetRect();
    if (const zqengine::TZQSection* section = cell.GetSection()) r = section->ToSheetRect(r);
    sheet->ForEachCell({r.left, 0, r.left + 1, r.bottom}, false,
                       [&](zqengine::TZQCell& c, bool& stop) {
                         const std::string first = zqengine::TextBefore(c.AsString(), '\r');
                         items.insert(Q(zqengine::TextBefore(first, '\n')));
                         if (items.size() >= 50) stop = true;
                       });
  }
  for (const QString& item : items) list_->addItem(item);
  // No item is selected; the edit text shows the cell's own text.
  list_->setCurrentIndex(-1);
  list_->setEditText(Q(cell.GetText()));
  return esNormal;
}

void TZQPickEdit::StoreCell(zqengine::TZQCell& cell) {
  if (dynamic_cast<zqengine::TZQCStrings::LinesObject*>(cell.AsObject())) {
    // The current index is kept only while the edit text still equals that item's text. Otherwise
    // the text is looked up case-insensitively, and -1 is stored when nothing matches.
    const int index =
        list_->currentIndex() >= 0 && list_->currentText() == list_->itemText(list_->currentIndex())
            ? list_->currentIndex()
            : FindExact(list_->currentText());
    cell.SetAsInteger(index);
    return;
  }
  // Other cells get the edit text as a string.
  cell.SetAsVariant(zqbase::Variant(S(list_->currentText())));
}

void TZQPickEdit::Layout(const TZQLayout& layout) {
  // Without a line edit, as in a non-editable list, layout changes nothing.
  if (QLineEdit* edit = list_->lineEdit()) {
    edit->setTextMargins(IndentMargins(layout.indent, layout.align));
    edit->setAlignment(HorzAlignment(layout.align));
  }
}

// ---- TZQComboBox ----

TZQComboBox::TZQComboBox(QWidget* parent) : TZQPickEdit(parent) { list_->setEditable(false); }

int TZQComboBox::LoadCell(zqengine::TZQCell& cell) {
  // LoadLines has already cleared the list. A cell that holds no list supplies its items as the
  // lines of its string, with CR removed before splitting on LF.
  if (!LoadLines(cell)) list_->addItems(Q(cell.AsVariant().AsString()).remove('\r').split('\n'));
  return esNormal;
}

void TZQComboBox::StoreCell(zqengine::TZQCell& cell) {
  const int index = list_->currentIndex();
  // With no current item, the text is looked up instead, giving -1 when it is absent.
  cell.SetAsInteger(index >= 0 ? index : FindExact(list_->currentText()));
}

// ---- TZQPopupEdit ----

TZQPopupEdit::TZQPopupEdit(QWidget* parent)
    : TZQMaskEdit(parent), popup_(new jxctrls::TJXPopupPanel(this)) {
  // The panel is a child of this editor and stays hidden until ButtonClick.
  popup_->hide();
}

void TZQPopupEdit::Layout(const TZQLayout& layout) {
  // An open popup is closed before the editor is laid out again.
  popup_->CloseUp();
  TZQMaskEdit::Layout(layout);
}

void TZQPopupEdit::ButtonClick(bool) {
  // Subclasses sync the popup's content first; the panel is anchored to the parent widget when
  // there is one.
  BeforePopup();
  popup_->Popup(parentWidget() ? parentWidget() : this);
}

// ---- TZQDateTimeEdit ----

TZQDateTimeEdit::TZQDateTimeEdit(QWidget* parent)
    : TZQPopupEdit(parent), calendar_(new jxctrls::TJXCalendar(popup_)) {
  // Picking a date writes it as text, marks the editor modified so the date is stored, and closes
  // the panel.
  calendar_->OnClick = [this](QWidget*) {
    TextFromCalendar();
    setModified(true);
    popup_->CloseUp();
  };
}

void TZQDateTimeEdit::TextFromCalendar() {
  const double date = calendar_->Date();
  // A zero date shows an empty text.
  setText(date != 0 ? Q(zqbase::FormatDateTime(date_format_, date)) : QString());
}

int TZQDateTimeEdit::LoadCell(zqengine::TZQCell& cell) {
  // Only the first ';'-separated section of the display format is used for dates.
  date_format_ = zqengine::TextBefore(cell.DisplayFormat(), ';');
  if (QWidget* window = this->window()) calendar_->setFont(window->font());
  calendar_->SetDate(cell.AsDateTime());
  // The base load sets the text and a mask from the display format. The mask is then removed so
  // dates and times can be typed freely. TextFromCalendar below then replaces the text with the
  // calendar's date in date_format_.
  TZQMaskEdit::LoadCell(cell);
  SetEditMask({});
  const std::string hint = cell.EditorHint();
  // Hint letters are case-sensitive here: 't' means time only (2) and wins over 'd', date only
  // (1); without either the kind is 0, a full date-time. A 'c' asks for the calendar drop-down,
  // except in time-only mode.
  kind_ = hint.find('t') != std::string::npos ? 2 : hint.find('d') != std::string::npos ? 1 : 0;
  int answer = esNormal;
  if (kind_ != 2 && hint.find('c') != std::string::npos) answer = esDropDown;
  TextFromCalendar();
  return answer;
}

double TZQDateTimeEdit::ParseValue(double old) const {
  const std::string t = S(text());
  try {
    switch (kind_) {
      case 1: {
        // The reader answers 0 for a text that makes no date.
        const double date = jxctrls::ParseDate(t);
        // Date-only replaces the whole days and keeps the time of day of old: old 45000.75 with a
        // parsed 45100 gives 45100.75. A text that makes no date keeps old.
        return date == 0 ? old : date + (old - std::trunc(old));
      }
      case 2:
        // Time-only keeps the whole days of old and takes the time from the text.
        return std::trunc(old) + jxctrls::ParseTime(t);
      default:
        return zqbase::StrToDateTime(t);
    }
  } catch (const std::exception&) {
    return old;  // a text that cannot be read leaves the old value
  }
}

// The calendar opens on the typed date, or on its current date when the text cannot be read.
void TZQDateTimeEdit::BeforePopup() { calendar_->SetDate(ParseValue(calendar_->Date())); }

void TZQDateTimeEdit::StoreCell(zqengine::TZQCell& cell) {
  // The cell's current value is the fallback, so an unreadable text leaves the cell unchanged.
  cell.SetAsDateTime(ParseValue(cell.AsDateTime()));
}

// ---- Class tokens and bindings ----

const zqbase::ClassInfo& MemoClass() {
  // Each token is a function-local static, built on first use; its address is its identity, and
  // CreateCellEditor compares addresses.
  static const zqbase::ClassInfo info{"TZQMemo"};
  return info;
}
const zqbase::ClassInfo& MaskEditClass() {
  static const zqbase::ClassInfo info{"TZQMaskEdit"};
  return info;
}
const zqbase::ClassInfo& NumEditClass() {
  // The second field is the token of the class this editor derives from.
  static const zqbase::ClassInfo info{"TZQNumEdit", &MaskEditClass()};
  return info;
}
const zqbase::ClassInfo& PickEditClass() {
  static const zqbase::ClassInfo info{"TZQPickEdit"};
  return info;
}
const zqbase::ClassInfo& ComboBoxClass() {
  static const zqbase::ClassInfo info{"TZQComboBox", &PickEditClass()};
  return info;
}

const zqbase::ClassInfo& PopupEditClass() {
  static const zqbase::ClassInfo info{"TZQPopupEdit", &MaskEditClass()};
  return info;
}
const zqbase::ClassInfo& DateTimeEditClass() {
  static const zqbase::ClassInfo info{"TZQDateTimeEdit", &PopupEditClass()};
  return info;
}

// Matches the token by address, so any other token gives nullptr. The caller owns the returned
// editor.
std::unique_ptr<TZQCellEditor> CreateCellEditor(zqengine::TZQClass editor_class, QWidget* parent) {
  if (editor_class == &MemoClass()) return std::make_unique<TZQMemo>(parent);
  if (editor_class == &MaskEditClass()) return std::make_unique<TZQMaskEdit>(parent);
  if (editor_class == &NumEditClass()) return std::make_unique<TZQNumEdit>(parent);
  if (editor_class == &PickEditClass()) return std::make_unique<TZQPickEdit>(parent);
  if (editor_class == &ComboBoxClass()) return std::make_unique<TZQComboBox>(parent);
  if (editor_class == &PopupEditClass()) return std::make_unique<TZQPopupEdit>(parent);
  if (editor_class == &DateTimeEditClass()) return std::make_unique<TZQDateTimeEdit>(parent);
  return nullptr;
}

// Single-string cells can use the pick list, the memo or the mask edit. String-list cells can use
// the memo, the pick list or the combo box. Integer, double, currency and formula cells use the
// number editor, and date-time cells the date-time editor. Cell classes not named here get no
// editor from this registration.
void RegisterZQEditors(zqengine::TZQManager& manager) {
  using namespace zqbase;
  using namespace zqengine;
  manager.RegisterEditors({&TZQCString::StaticClass()},
                          {&PickEditClass(), &MemoClass(), &MaskEditClass()});
  manager.RegisterEditors({&TZQCStrings::StaticClass()},
                          {&MemoClass(), &PickEditClass(), &ComboBoxClass()});
  manager.RegisterEditors({&TZQCInteger::StaticClass(), &TZQCDouble::StaticClass(),
                           &TZQCCurrency::StaticClass(), &TZQCFormula::StaticClass()},
                          {&NumEditClass()});
  manager.RegisterEditors({&TZQCDateTime::StaticClass()}, {&DateTimeEditClass()});
}

}  // namespace zqeditors
