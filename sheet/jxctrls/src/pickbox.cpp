/*
 * Combo-box based pickers. TJXPickList adds drop-down and close-up events, treats Enter and picks
 * as clicks, and completes typed text from its items through FindItem. TJXProPickBox draws items
 * through a delegate that calls its DrawItem, and rebuilds its list from the virtual FillItems on
 * Refill, sorting when asked. The font, outline and size boxes share one selected font: the font
 * box holds it and links to one outline box and one size box by back pointers that destructors
 * clear, and each setter returns early when nothing changed, which ends the round trips between
 * them. The zoom box offers preset percentages within a range and reads typed values with either
 * decimal separator.
 */
#include "jxctrls/pickbox.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <set>

#include "uikit/locale.h"
#include "zqbase/format.h"
#include "zqqt/edges.h"

namespace jxctrls {

// Case-insensitive search that wraps around, starting just after after; an after of -1 or one out
// of range starts at 0, so with five items and after 3 the order is 4, 0, 1, 2, 3. exact compares
// whole texts, otherwise a prefix match is enough; -1 when nothing matches or the list is empty.
int FindItem(const QStringList& items, const QString& text, int after, bool exact) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  const int start = (after < -1 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const bool match = exact ? items[i].compare(text, Qt::CaseInsensitive) == 0
                             : items[i].startsWith(text, Qt::CaseInsensitive);
    if (match) return i;
  }
  return -1;
}

// --- pick list ----------------------------------------------------------------

TJXPickList::TJXPickList(QWidget* parent) : TControlOf<QComboBox>(parent) {
  SetStyle(TComboBoxStyle::csDropDown);
  // NoInsert keeps Enter from adding the typed text to the items.
  setInsertPolicy(QComboBox::NoInsert);
  // Picking an item in the list is a click.
  QObject::connect(this, &QComboBox::activated, this,
                   [this](int) { uikit::Guarded([&] { Click(); }); });
}

void TJXPickList::SetStyle(TComboBoxStyle style) {
  style_ = style;
  // csDropDownList is the only style without an editor.
  const bool editable = style != TComboBoxStyle::csDropDownList;
  if (editable != isEditable()) setEditable(editable);
  if (editable) {
    setCompleter(nullptr);  // completion is ours
    // setEditable creates a new line edit, so alignment and indent are applied again here; values
    // set while the box had no editor are kept and applied now.
    ApplyEditLayout();
  }
}

void TJXPickList::SetAlignment(TAlignment a) {
  alignment_ = a;
  ApplyEditLayout();
}

void TJXPickList::SetIndent(int indent) {
  indent_ = indent;
  ApplyEditLayout();
}

void TJXPickList::ApplyEditLayout() {
  QLineEdit* edit = lineEdit();
  // Without an editor the values are only stored.
  if (!edit) return;
  Qt::Alignment align = Qt::AlignLeft;
  if (alignment_ == TAlignment::taRightJustify) align = Qt::AlignRight;
  if (alignment_ == TAlignment::taCenter) align = Qt::AlignHCenter;
  edit->setAlignment(align | Qt::AlignVCenter);
  // The indent becomes a left text margin in pixels.
  edit->setTextMargins(indent_, 0, 0, 0);
}

bool TJXPickList::DroppedDown() const { return view() && view()->isVisible(); }

QStringList TJXPickList::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void TJXPickList::showPopup() {
  uikit::Guarded([&] {
    // Runs before the list shows, so a handler can still change the items it will show.
    if (OnDropDown) OnDropDown(this);
  });
  QComboBox::showPopup();
}

void TJXPickList::hidePopup() {
  QComboBox::hidePopup();
  // An item picked in the list (with the mouse, or with the keys and Enter)
  // is activated only after the list is hidden: the close-up follows the
  // pick's Click, so a close-up that moves the focus elsewhere cannot undo
  // the choice before it is taken.
  AfterThisEvent(&TJXPickList::CloseUp);
}

void TJXPickList::AfterThisEvent(void (TJXPickList::*step)()) {
  // The queued call runs after the current event, and the guarded pointer skips it if the box has
  // been deleted in the meantime.
  QPointer<TJXPickList> self = this;
  QMetaObject::invokeMethod(
      this,
      [self, step] {
        uikit::Guarded([&] {
          if (self) (self.data()->*step)();
        });
      },
      Qt::QueuedConnection);
}

void TJXPickList::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TJXPickList::KeyDown(uikit::Word& key, uikit::TShiftState shift) {
  TControlOf<QComboBox>::KeyDown(key, shift);
  // Only arrows pressed with no shift-state keys held are swallowed.
  if (!DroppedDown() && !(shift & uikit::kKeyShifts) &&
      (key == uikit::VK_UP || key == uikit::VK_DOWN)) {
    key = 0;  // with the list closed the arrows do not change the selection
  }
}

void TJXPickList::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers modifiers = e->modifiers();
  // Saved and restored so a nested key press cannot leave it wrong; it is true only while the base
  // handler runs for a press with Ctrl and without Alt.
  const bool was = command_key_;
  command_key_ = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
  TControlOf<QComboBox>::keyPressEvent(e);
  command_key_ = was;
}

void TJXPickList::KeyPress(char16_t& key) {
  TControlOf<QComboBox>::KeyPress(key);
  const bool simple = style_ == TComboBoxStyle::csSimple;
  // Enter clicks. When the list is closed, or the style is csSimple, the key is consumed; a closed
  // drop-down fires its close-up at once, since no hidePopup will run. With an open list the key
  // passes on, and hidePopup queues CloseUp.
  if (key == u'\r') {
    const bool closed = !DroppedDown();
    if (closed || simple) key = 0;
    Click();
    if (closed && !simple) CloseUp();
    return;
  }
  // Completion is queued so it sees the text after the key has changed it; backspace does not
  // complete, so the user can delete the suggested tail.
  if (key != 0 && key != u'\b' && (style_ == TComboBoxStyle::csDropDown || simple)) {
    AfterThisEvent(&TJXPickList::AutoComplete);
  }
}

void TJXPickList::AutoComplete() {
  QLineEdit* edit = lineEdit();
  if (!edit || !hasFocus()) return;
  // s marks where the typed part ends: the selection start while a suggested tail is selected,
  // otherwise the cursor.
  const int s = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const QString text = edit->text();
  const QString typed = text.left(s);
  // Items "Arial" and "Courier" with text "ar" and the cursor at 2: Arial matches, the text
  // becomes "arial", and "ial" is selected back from 5 to 2, so the next key replaces it while the
  // user's own letters keep their case.
  const int found = FindItem(Items(), text, -1, false);
  if (found < 0) return;
  const QString completed = typed + itemText(found).mid(s);
  edit->setText(completed);
  edit->setSelection(static_cast<int>(completed.size()), -static_cast<int>(completed.size() - s));
}

// --- owner-drawn pick box ----------------------------------------------------------

namespace {

class PickDelegate : public QStyledItemDelegate {
 public:
  // Giving box as parent also lets the box own the delegate.
  explicit PickDelegate(TJXProPickBox* box) : QStyledItemDelegate(box), box_(box) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    uikit::Guarded([&] {
      // The delegate paints the background and sets the pen from the palette, so DrawItem only
      // draws the content.
      const bool selected = option.state & QStyle::State_Selected;
      painter->fillRect(option.rect,
                        option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
      painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      if (box_) box_->DrawItem(*painter, option.rect, index.row(), selected);
    });
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // A positive ItemHeight overrides the height the base delegate would give.
    if (box_ && box_->ItemHeight() > 0) s.setHeight(box_->ItemHeight());
    return s;
  }

 private:
  QPointer<TJXProPickBox> box_;
};

}  // namespace

TJXProPickBox::TJXProPickBox(QWidget* parent) : TJXPickList(parent) {
  setItemDelegate(new PickDelegate(this));
  SetDropDownCount(8);
}

// Exact and case-insensitive; -1 when the text is not an item.
int TJXProPickBox::ItemIndexOfText() const { return FindItem(Items(), currentText(), -1, true); }

void TJXProPickBox::SetItemIndex(int index) {
  setCurrentIndex(index);
  // With no item chosen, an editable box also gets an empty edit text.
  if (index < 0 && isEditable()) setEditText(QString());
}

// Only stored; the delegate reads it at the next size hint.
void TJXProPickBox::SetItemHeight(int height) { item_height_ = height; }

void TJXProPickBox::SetSorted(bool value) {
  if (value == sorted_) return;
  sorted_ = value;
  // Turning sorting off keeps the present order, because SortItems returns early.
  SortItems();
}

void TJXProPickBox::SortItems() {
  if (!sorted_ || count() < 2) return;
  struct Item {
    QString text;
    QVariant data;
  };
  std::vector<Item> items;
  for (int i = 0; i < count(); ++i) items.push_back({itemText(i), itemData(i)});
  // Stable, so items equal apart from case keep their order, and each item's data moves with its
  // text.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
  });
  const QString text = currentText();
  const bool had_current = currentIndex() >= 0;
  clear();
  for (const Item& item : items) addItem(item.text, item.data);
  // The current item is found again by its text, as the first case-insensitive match.
  if (had_current) setCurrentIndex(FindItem(Items(), text, -1, true));
  // Restores the edit text that clear() emptied.
  if (isEditable()) setEditText(text);
}

void TJXProPickBox::SetMaxLength(int length) {
  max_length_ = std::max(0, length);
  // 0 means no limit and is written as 32767, QLineEdit's default maximum; negative lengths count
  // as 0.
  if (QLineEdit* edit = lineEdit()) edit->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
}

// Keeps the text across the rebuild; each subclass supplies FillItems.
void TJXProPickBox::Refill() {
  const QString text = currentText();
  clear();
  FillItems();
  SortItems();
  if (isEditable()) setEditText(text);
}

void TJXProPickBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool) {
  // The indent plus 2 pixels of left padding.
  painter.drawText(rect.adjusted(Indent() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   itemText(index));
}

void TJXPickBox::SetItems(const QStringList& items) {
  clear();
  addItems(items);
  SortItems();
}

// --- fonts -----------------------------------------------------------------------

const std::vector<FontListEntry>& ScreenFontList() {
  // Built once on the first call and shared after that.
  static const std::vector<FontListEntry> list = [] {
    std::set<QString> names;
    for (QString family : QFontDatabase::families()) {
      // A family that several foundries make comes as "Name [Foundry]", once
      // per foundry: the list names the family once, as the user types it.
      if (family.endsWith(u']')) {
        const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
        if (open > 0) family.truncate(open);
      }
      // The std::set sorts the names and folds the duplicates left by stripping the foundries.
      if (family != QLatin1String("Default")) names.insert(family);
    }
    std::vector<FontListEntry> out;
    for (const QString& name : names) {
      FontListEntry e{name, 0};
      if (!QFontDatabase::isSmoothlyScalable(name)) {
        e.flags = 0xF;
      } else {
        // Scalable families get kOutlineFont plus one bit per style: 2 if italic plus 1 if heavier
        // than 500, so an italic style of weight 700 sets bit 3, value 8.
        e.flags = kOutlineFont;
        for (const QString& style : QFontDatabase::styles(name)) {
          const int bit = (QFontDatabase::italic(name, style) ? 2 : 0) +
                          (QFontDatabase::weight(name, style) > 500 ? 1 : 0);
          e.flags |= 1u << bit;
        }
      }
      out.push_back(e);
    }
    return out;
  }();
  return list;
}

namespace {

// The small "outline font" mark drawn before such names.
const QPixmap& OutlineMark() {
  // Drawn once into a transparent 14x12 pixmap.
  static const QPixmap mark = [] {
    QPixmap pm(14, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.drawLine(1, 1, 8, 1);
    p.drawLine(4, 1, 4, 10);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(6, 4, 12, 4);
    p.drawLine(9, 4, 9, 11);
    return pm;
  }();
  return mark;
}

int StylesOf(const QFont& f) {
  int s = 0;
  if (f.bold()) s |= zqbase::fsBold;
  if (f.italic()) s |= zqbase::fsItalic;
  if (f.underline()) s |= zqbase::fsUnderline;
  if (f.strikeOut()) s |= zqbase::fsStrikeOut;
  return s;
}

}  // namespace

TJXFontBox::TJXFontBox(QWidget* parent) : TJXProPickBox(parent) {
  // Builds the shared font list before the first fill.
  ScreenFontList();
  // Run in this constructor, where the virtual FillItems resolves to this class's version.
  Refill();
}

TJXFontBox::~TJXFontBox() {
  // Clears the partners' back pointers so they never reach a deleted box.
  if (outline_) outline_->font_box_ = nullptr;
  if (size_box_) size_box_->font_box_ = nullptr;
}

void TJXFontBox::FillItems() {
  for (const FontListEntry& e : ScreenFontList()) {
    // With tt_only_ only scalable fonts are listed; the flags travel as item data for DrawItem.
    if (!tt_only_ || (e.flags & kOutlineFont)) addItem(e.name, QVariant::fromValue(e.flags));
  }
}

void TJXFontBox::SetTTOnly(bool value) {
  if (value == tt_only_) return;
  tt_only_ = value;
  Refill();
}

void TJXFontBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool) {
  // Names start 20 pixels in, leaving a column for the mark.
  if (itemData(index).toUInt() & kOutlineFont) painter.drawPixmap(rect.topLeft(), OutlineMark());
  painter.drawText(rect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, itemText(index));
}

void TJXFontBox::SetSelFont(const QFont& font) {
  // The counter makes the Click inside SelFontChanged return early, so a font set from code raises
  // no click.
  ++suppress_click_;
  const bool changed = !(font == sel_font_) || font.family() != sel_font_.family();
  sel_font_ = font;
  if (changed) SelFontChanged();
  --suppress_click_;
}

void TJXFontBox::SetSelFontName(const QString& name) {
  // Empty names are ignored.
  if (name.isEmpty() || name == sel_font_.family()) return;
  sel_font_.setFamily(name);
  SelFontChanged();
}

void TJXFontBox::SetSelFontStyles(int styles) {
  // Only bold, italic, underline and strike-out are compared; equal styles return early, which
  // ends the round trip from the outline box.
  if (styles == StylesOf(sel_font_)) return;
  sel_font_.setBold(styles & zqbase::fsBold);
  sel_font_.setItalic(styles & zqbase::fsItalic);
  sel_font_.setUnderline(styles & zqbase::fsUnderline);
  sel_font_.setStrikeOut(styles & zqbase::fsStrikeOut);
  SelFontChanged();
}

void TJXFontBox::SetSelFontSize(int size) {
  // Sizes below 1 are ignored.
  if (size < 1 || size == sel_font_.pointSize()) return;
  sel_font_.setPointSize(size);
  SelFontChanged();
}

void TJXFontBox::SelFontChanged() {
  // A family that is not in the list is shown as edit text.
  if (currentText() != sel_font_.family()) {
    const int i = FindItem(Items(), sel_font_.family(), -1, true);
    if (i >= 0)
      setCurrentIndex(i);
    else
      setEditText(sel_font_.family());
  }
  // The partners return early when they already hold these values, so their calls back here stop.
  if (outline_) outline_->SetFontStyles(StylesOf(sel_font_));
  if (size_box_) size_box_->SetFontSize(sel_font_.pointSize());
  Click();
}

void TJXFontBox::Click() {
  // The nested Click reached from SelFontChanged returns here.
  if (suppress_click_) return;
  ++suppress_click_;
  // Takes the family from the box text; the Click inside SelFontChanged is suppressed, so the
  // click event fires once, below.
  SetSelFontName(currentText());
  --suppress_click_;
  TJXProPickBox::Click();
}

void TJXFontBox::SetOutlineBox(TJXFontOutlineBox* box) {
  if (box == outline_) return;
  // One outline box at a time; the old one is unlinked.
  if (outline_) outline_->font_box_ = nullptr;
  outline_ = box;
  if (box) {
    box->font_box_ = this;
    // The new partner takes the current styles at once.
    box->SetFontStyles(StylesOf(sel_font_));
  }
}

void TJXFontBox::SetSizeBox(TJXFontSizeBox* box) {
  if (box == size_box_) return;
  if (size_box_) size_box_->font_box_ = nullptr;
  size_box_ = box;
  if (box) {
    box->font_box_ = this;
    // The new partner takes the current size at once.
    box->SetFontSize(sel_font_.pointSize());
  }
}

TJXFontOutlineBox::TJXFontOutlineBox(QWidget* parent) : TJXProPickBox(parent) {
  Refill();
  // Starts at index 0, "Regular".
  setCurrentIndex(0);
}

TJXFontOutlineBox::~TJXFontOutlineBox() {
  // Unlinks only if the font box still points here.
  if (font_box_ && font_box_->OutlineBox() == this) font_box_->SetOutlineBox(nullptr);
}

// The order matters: an index is bold (1) plus italic (2), so 3 is "Bold Italic".
void TJXFontOutlineBox::FillItems() { addItems({"Regular", "Bold", "Italic", "Bold Italic"}); }

void TJXFontOutlineBox::SetFontStyles(int styles) {
  if (styles == styles_) return;
  styles_ = styles;
  // Underline and strike-out do not affect the index.
  setCurrentIndex(((styles & zqbase::fsBold) ? 1 : 0) + ((styles & zqbase::fsItalic) ? 2 : 0));
  if (font_box_) font_box_->SetSelFontStyles(styles);
}

void TJXFontOutlineBox::Click() {
  // Text that is not an item counts as "Regular".
  const int index = std::max(0, ItemIndexOfText());
  // Underline and strike-out are kept from the stored styles.
  int styles = styles_ & ~(zqbase::fsBold | zqbase::fsItalic);
  if (index & 1) styles |= zqbase::fsBold;
  if (index & 2) styles |= zqbase::fsItalic;
  SetFontStyles(styles);
  TJXProPickBox::Click();
}

TJXFontSizeBox::TJXFontSizeBox(QWidget* parent) : TJXProPickBox(parent) { Refill(); }

TJXFontSizeBox::~TJXFontSizeBox() {
  if (font_box_ && font_box_->SizeBox() == this) font_box_->SetSizeBox(nullptr);
}

void TJXFontSizeBox::FillItems() {
  for (int size : {6, 7, 8, 10, 12, 14, 16, 20, 24, 32, 48, 72}) addItem(QString::number(size));
}

void TJXFontSizeBox::SetFontSize(int size) {
  if (size < 1) {
    // Sizes below 1 clear the selection and are not passed to the font box.
    SetItemIndex(-1);
    size_ = size;
    return;
  }
  if (size == size_) return;
  size_ = size;
  const QString text = QString::number(size);
  const int i = FindItem(Items(), text, -1, true);
  if (i >= 0)
    setCurrentIndex(i);
  else
    setEditText(text);
  if (font_box_) font_box_->SetSelFontSize(size);
}

void TJXFontSizeBox::Click() {
  bool ok = false;
  const int size = currentText().trimmed().toInt(&ok);
  // Text that is not a number sets size 8.
  SetFontSize(ok ? size : 8);
  TJXProPickBox::Click();
}

void TJXFontSizeBox::KeyPress(char16_t& key) {
  // Only digits, backspace and Enter pass; other keys are dropped unless they are command keys.
  const bool allowed = key == u'\b' || key == u'\r' || (key >= u'0' && key <= u'9');
  if (!allowed && !CommandKey()) key = 0;
  TJXProPickBox::KeyPress(key);
}

// --- zoom -----------------------------------------------------------------------

TJXZoomBox::TJXZoomBox(QWidget* parent) : TJXProPickBox(parent) {
  Refill();
  SetZoom(100);
}

void TJXZoomBox::FillItems() {
  for (int z : {200, 150, 100, 75, 50, 25, 10}) {
    // The range filters only when min_ < max_; an empty or reversed range lists every preset.
    if (min_ < max_ && (z < min_ || z > max_)) continue;
    addItem(QString::number(z) + u'%');
  }
}

void TJXZoomBox::SetMin(int value) {
  min_ = value;
  Refill();
}

void TJXZoomBox::SetMax(int value) {
  max_ = value;
  Refill();
}

void TJXZoomBox::SetZoom(float value) {
  // Clamped between the two bounds in either order.
  value = std::clamp(value, static_cast<float>(std::min(min_, max_)),
                     static_cast<float>(std::max(min_, max_)));
  zoom_ = value;
  const zqbase::FormatSettings fs = uikit::LocaleInfo::Current().ToFormatSettings();
  // The text is matched exactly against the presets, and shown as edit text if none matches.
  const QString text = QString::fromStdString(zqbase::FormatFloat("0.##'%'", value, fs));
  const int i = FindItem(Items(), text, -1, true);
  if (i >= 0)
    setCurrentIndex(i);
  else
    setEditText(text);
}

void TJXZoomBox::Click() {
  QString text = currentText();
  if (!text.isEmpty()) {
    text.remove(u'%');
    const char sep = uikit::LocaleInfo::Current().decimal_separator;
    // Both '.' and ',' become the locale's separator, so either is accepted; with ',' as
    // separator, "12.5%" becomes "12,5".
    if (sep != '.') text.replace(u'.', QChar::fromLatin1(sep));
    if (sep != ',') text.replace(u',', QChar::fromLatin1(sep));
    const zqbase::FormatSettings fs = uikit::LocaleInfo::Current().ToFormatSettings();
    const std::optional<double> value = zqbase::TryStrToFloat(text.toStdString(), fs);
    // Text that is no number leaves the zoom as it was.
    if (value && std::isfinite(*value)) {
      // Clamped to ±1e9 so the cast to float stays in range.
      SetZoom(static_cast<float>(std::clamp(*value, -1e9, 1e9)));
    } else {
      // Shows the current zoom's text again.
      SetZoom(zoom_);
    }
  }
  TJXProPickBox::Click();
}

void TJXZoomBox::KeyPress(char16_t& key) {
  // Digits, percent, both separators, backspace and Enter pass; other keys are dropped unless they
  // are command keys.
  const bool allowed = key == u'\b' || key == u'\r' || key == u'%' || key == u',' || key == u'.' ||
                       (key >= u'0' && key <= u'9');
  if (!allowed && !CommandKey()) key = 0;
  TJXProPickBox::KeyPress(key);
}

}  // namespace jxctrls
