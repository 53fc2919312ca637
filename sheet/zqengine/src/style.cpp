// Styles: the style base with its own twelve words, the base styles that
// push their words into the sheet's sectors as defaults, named styles with
// their aliases, and the styler that owns them and knows its sheets.
#include "zqengine/style.h"

#include <algorithm>
#include <memory>

#include "zqengine/errors.h"
#include "zqengine/sheet.h"

using zqbase::TColor;

namespace zqengine {

namespace {

// Holds a sheet's formatting words and spreads their changes to the sectors that show them.
// TZQProStyle stores the words and serialises them, and reports each write as a change group.
// TZQBaseStyle writes its words as sector defaults, either for the client sector or for the cols,
// rows and title sectors. TZQStyle lives in its styler's list under a unique alias, and re-applies
// itself to all four sectors of every sheet the styler knows. TZQStyler owns the styles, streams
// them as one binary property and turns style changes into its own change and modified
// notifications.
inline constexpr std::string_view kDuplicateAlias = "Style named \"%s\" already exists!";

// Maps a word index to the change group it reports: indices below kSideCount are the sides' border
// words, and kWordColor and kWordFrame have their own groups.
TZQProp GroupOfWord(int index) {
  if (index < kSideCount) return prBorder;
  if (index == kWordColor) return prColor;
  if (index == kWordFrame) return prFrame;
  return prStyles;  // the cell styles and, here, the layout word as well
}

}  // namespace

// ---- TZQProStyle ----

TZQProStyle::TZQProStyle(zqbase::Persistent* owner) : TZQPersistent(owner) {
  // Every style is marked as a group from the start. When the manager knows cell classes, the
  // first class becomes the default and its first format is stored.
  SetState(kGroup, true);
  TZQManager& manager = GetManager();
  if (manager.CellClassCount() > 0) {
    cell_class_ = manager.CellClass(0);
    const zqbase::StringList* formats = manager.Formats(cell_class_);
    if (formats != nullptr && formats->Count() > 0) StoreFormat((*formats)[0]);
  }
}

// A new cell class drops any stored editor (0), because an editor chosen for the old class may not
// fit, and reports it as prControl with detail 1.
void TZQProStyle::SetCellClass(TZQClass cell_class) {
  cell_class_ = cell_class;
  StoreEditor(0);
  Changed(prControl, 1);
}

// A style holds one value per word, so the answer is always uniform. words_.at throws
// std::out_of_range for an index outside the words.
int32_t TZQProStyle::ReadProp(int index, bool& uniform) const {
  uniform = true;
  return words_.at(index);
}

// The word is stored first and then reported under its group, so derived Changed overrides already
// see the new value.
void TZQProStyle::WriteProp(int index, int32_t word) {
  words_.at(index) = word;
  Changed(GroupOfWord(index), 0);
}

// The base data comes first and then every word as a 32-bit integer, in the same order WriteData
// uses.
void TZQProStyle::ReadData(zqbase::Stream& stream) {
  TZQPersistent::ReadData(stream);
  for (int32_t& word : words_) word = stream.ReadI32();
}

void TZQProStyle::WriteData(zqbase::Stream& stream) {
  TZQPersistent::WriteData(stream);
  for (int32_t word : words_) stream.WriteI32(word);
}

// ---- TZQBaseStyle ----

TZQBaseStyle::TZQBaseStyle(TZQSheet* sheet, bool is_client)
    : TZQProStyle(nullptr), sheet_(sheet), is_client_(is_client) {
  // The mask has the lowest kPropCount bits set, so every property group is stored in this style.
  StoreProps(static_cast<TZQProps>((1u << kPropCount) - 1));
  SetCellClass(&TZQCString::StaticClass());
  SetState(kInheriting, true);  // for good: a base style owns every group
  // Client style: words wrap, text sits at the bottom, the window colour fills cells and grid
  // lines use the button-face colour.
  if (is_client) {
    SetWrapMode(wmWrapWords);
    SetVertAlign(vaBottom);
    SetColor(zqbase::clWindow);
    lines_color_ = zqbase::clBtnFace;
  } else {
    SetFrame(frFlatUp);
    SetColor(zqbase::clBtnFace);
    lines_color_ = 0;
    SetHorzAlign(haCenter);
    SetVertAlign(vaCenter);
  }
}

// Runs the action on each sector this base style serves: the client sector alone for the client
// style, otherwise cols, rows and title. It does nothing without a sheet.
template <typename Action>
void TZQBaseStyle::ForServedSectors(Action action) {
  if (sheet_ == nullptr) return;
  if (is_client_) {
    action(sheet_->Section(sClient));
  } else {
    for (TZQSector kind : {sCols, sRows, sTitle}) action(sheet_->Section(kind));
  }
}

void TZQBaseStyle::WriteProp(int index, int32_t word) {
  TZQProStyle::WriteProp(index, word);
  // kWordTable maps the word to its attribute table. Only tables 2 and up take a sector default;
  // line tables 0 and 1 are only repainted.
  const int table = kWordTable.at(index);
  ForServedSectors([&](TZQSection& section) {
    if (table >= 2) section.SetAttrDefault(table, word);
    sheet_->InvalidateSector(section.Kind());
  });
}

void TZQBaseStyle::Changed(TZQProp group, uint32_t detail) {
  if (sheet_ != nullptr) sheet_->SetModified(true);
  // Colour, border and frame writes were already repainted by WriteProp, so only the other groups
  // are re-applied to the sectors' cells.
  if (group == prColor || group == prBorder || group == prFrame) return;
  ForServedSectors([&](TZQSection& section) { section.ReapplyStyle(nullptr, group, detail); });
}

// Both colours are only repainted. They are not words, so they reach the sectors through no table.
void TZQBaseStyle::SetErrorColor(TColor color) {
  if (color == error_color_) return;
  error_color_ = color;
  ForServedSectors([&](TZQSection& section) { sheet_->InvalidateSector(section.Kind()); });
}

void TZQBaseStyle::SetLinesColor(TColor color) {
  if (color == lines_color_) return;
  lines_color_ = color;
  ForServedSectors([&](TZQSection& section) { sheet_->InvalidateSector(section.Kind()); });
}

// The two colours follow the words, in the order WriteData writes them.
void TZQBaseStyle::ReadData(zqbase::Stream& stream) {
  TZQProStyle::ReadData(stream);
  error_color_ = stream.ReadI32();
  lines_color_ = stream.ReadI32();
}

void TZQBaseStyle::WriteData(zqbase::Stream& stream) {
  TZQProStyle::WriteData(stream);
  stream.WriteI32(error_color_);
  stream.WriteI32(lines_color_);
}

std::string TZQBaseStyle::GetNamePath() const {
  // For example "<sheet path>.BaseClientStyle". Without a sheet the path starts with the dot.
  const std::string sheet = sheet_ != nullptr ? sheet_->GetNamePath() : std::string();
  return sheet + (is_client_ ? ".BaseClientStyle" : ".BaseTitleStyle");
}

// ---- TZQStyle ----

TZQStyle::TZQStyle(TZQStyler* styler) : TZQProStyle(styler), styler_(styler) {
  // Construction registers the style at the end of the styler's list, so a new style's Index is
  // the last one.
  if (styler_ != nullptr) styler_->styles_.push_back(this);
}

TZQStyle::~TZQStyle() {
  if (styler_ == nullptr) return;
  // The style leaves the list and every sector of every sheet drops its references to it. No
  // Changed is sent while the styler itself is being destroyed.
  std::erase(styler_->styles_, this);
  for (TZQSheet* sheet : styler_->sheets_) {
    for (TZQSector kind : {sCols, sRows, sTitle, sClient}) sheet->Section(kind).DropStyle(this);
  }
  if (!styler_->destroying_) styler_->Changed();
}

// Linear search for the style's position. The result is -1 without a styler or when the style is
// not in the list.
int32_t TZQStyle::Index() const {
  if (styler_ == nullptr) return -1;
  auto it = std::find(styler_->styles_.begin(), styler_->styles_.end(), this);
  return it != styler_->styles_.end() ? static_cast<int32_t>(it - styler_->styles_.begin()) : -1;
}

// A repeated alias is a no-op. An alias held by another style of the same styler throws
// EZQGridError, so aliases stay unique within a styler.
void TZQStyle::SetAlias(const std::string& alias) {
  if (alias == alias_) return;
  if (styler_ != nullptr) {
    TZQStyle* other = styler_->FindStyle(alias);
    if (other != nullptr && other != this) {
      throw EZQGridError(zqbase::Format(kDuplicateAlias, {std::string_view(alias)}));
    }
  }
  alias_ = alias;
  if (styler_ != nullptr) styler_->Changed();
}

// The style's own change also reaches every sector of every sheet of the styler and then the
// styler's listeners.
void TZQStyle::Changed(TZQProp group, uint32_t detail) {
  TZQProStyle::Changed(group, detail);
  if (styler_ == nullptr) return;
  for (TZQSheet* sheet : styler_->sheets_) {
    for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
      sheet->Section(kind).ReapplyStyle(this, group, detail);
    }
  }
  styler_->Changed();
}

void TZQStyle::ReadData(zqbase::Stream& stream) {
  TZQProStyle::ReadData(stream);
  // The alias goes through SetAlias, so a stream that repeats an alias throws EZQGridError here.
  SetAlias(TZQManager::ReadString(stream));
}

void TZQStyle::WriteData(zqbase::Stream& stream) {
  TZQProStyle::WriteData(stream);
  TZQManager::WriteString(stream, alias_);
}

std::string TZQStyle::GetNamePath() const {
  const std::string styler = styler_ != nullptr ? styler_->GetNamePath() : std::string();
  // For example "<styler path>.Styles[2]", or "[-1]" when the style is not in the list.
  return styler + ".Styles[" + std::to_string(Index()) + "]";
}

// ---- TZQStyler ----

TZQStyler::TZQStyler(zqbase::Component* owner) : zqbase::Component(owner) {
  // Sheet streams name their styler; this is where such names are found.
  zqbase::RegisterGlobalComponent(this);
}

// The styler is unregistered before anything is torn down. destroying_ keeps each style destructor
// from firing Changed. Each loop ends only as SetStyler(nullptr) and the style destructor take the
// last entry out of their list.
TZQStyler::~TZQStyler() {
  zqbase::UnregisterGlobalComponent(this);
  destroying_ = true;
  while (!sheets_.empty()) sheets_.back()->SetStyler(nullptr);
  while (!styles_.empty()) delete styles_.back();
}

const zqbase::ClassInfo& TZQStyler::StaticClass() {
  // The class record gives the streaming name, the parent class and a factory that builds a styler
  // under the given owner.
  static const zqbase::ClassInfo info{
      "TZQStyler", &zqbase::Component::StaticClass(),
      [](zqbase::Component* owner) -> zqbase::Persistent* { return new TZQStyler(owner); }};
  return info;
}

// Indices outside 0 to StyleCount()-1 throw EListError instead of reading past the vector.
TZQStyle* TZQStyler::Style(int32_t index) const {
  if (index < 0 || index >= StyleCount()) {
    throw zqbase::EListError(zqbase::Format(zqbase::messages::kListIndexError, {int64_t{index}}));
  }
  return styles_[index];
}

TZQSheet* TZQStyler::Sheet(int32_t index) const {
  if (index < 0 || index >= SheetCount()) {
    throw zqbase::EListError(zqbase::Format(zqbase::messages::kListIndexError, {int64_t{index}}));
  }
  return sheets_[index];
}

// Linear search by exact, case-sensitive alias. The first match in list order wins.
TZQStyle* TZQStyler::FindStyle(const std::string& alias) const {
  for (TZQStyle* style : styles_) {
    if (style->alias_ == alias) return style;
  }
  return nullptr;
}

TZQStyle* TZQStyler::AddStyle(const std::string& alias) {
  // An alias already present returns the existing style, with no new style and no change event.
  if (TZQStyle* style = FindStyle(alias)) return style;
  auto* style = new TZQStyle(this);
  style->alias_ = alias;
  Changed();
  return style;
}

// Listeners hear every change. The modified flag then fires on_modified only when it flips.
void TZQStyler::Changed() {
  if (on_change) on_change(this);
  SetModified(true);
}

void TZQStyler::SetModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  if (on_modified) on_modified(this);
}

}  // namespace zqengine

namespace zqengine {

// ---- Streaming ----

void TZQStyler::DefineProperties(zqbase::Filer& filer) {
  // The Styles property is written only when the styler has at least one style.
  filer.DefineBinaryProperty(
      "Styles", [this](zqbase::Stream& stream, int64_t) { ReadStyles(stream); },
      [this](zqbase::Stream& stream) { WriteStyles(stream); }, StyleCount() > 0);
}

void TZQStyler::WriteStyles(zqbase::Stream& stream) {
  stream.WriteI32(StyleCount());
  for (TZQStyle* style : styles_) style->WriteData(stream);
  // A stream now holds the styles, so the styler counts as saved.
  SetModified(false);
}

void TZQStyler::ReadStyles(zqbase::Stream& stream) {
  if (stream.Remaining() < 4) RaiseGridError(messages::kUnknownStreamFormat);
  // Read styles are appended after any styles already held; the list is not cleared first.
  const int32_t n = stream.ReadI32();
  // A style takes at least its groups (2 bytes), twelve words and an alias
  // length: a count the bytes cannot hold is no count.
  constexpr int64_t kSmallestStyle = 2 + 4 * kWordCount + 4;
  // With twelve words kSmallestStyle is 2 + 48 + 4 = 54 bytes. For example, 540 remaining bytes
  // allow at most 10 styles, so a count of 11 is rejected before any allocation.
  if (n < 0 || n > stream.Remaining() / kSmallestStyle) {
    RaiseGridError(messages::kUnknownStreamFormat);
  }
  for (int32_t i = 0; i < n; ++i) {
    auto style = std::make_unique<TZQStyle>(this);
    try {
      // If reading fails, the unique_ptr deletes the half-read style, and its destructor removes
      // it from styles_. Other stream errors are reported as an unknown format. The grid error is
      // caught ahead of the general handler so that its message is kept.
      style->ReadData(stream);
    } catch (const EZQGridError&) {
      throw;  // a duplicate alias: the style goes, its error stands
    } catch (const zqbase::Exception&) {
      RaiseGridError(messages::kUnknownStreamFormat);
    }
    style.release();  // the styler owns it now
  }
  SetModified(false);
}

}  // namespace zqengine
