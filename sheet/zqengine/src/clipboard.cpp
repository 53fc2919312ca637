// Clipboard transfer of cells and ranges: the copy as a temporary sheet's
// component stream plus plain text, the paste of a sheet or a picture.
#include "zqengine/clipboard.h"

#include "zqbase/compstream.h"
#include "zqbase/ports.h"
#include "zqengine/errors.h"
#include "zqengine/helpers.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {

namespace {

constexpr std::string_view kCannotPaste = "Cannot paste \"%s\" component class!";

zqbase::ClipboardPort& Clipboard() { return *zqbase::CurrentPorts().clipboard; }

// The display texts of the copied cells: a tab between cells, a line break
// after each row, as other programs paste text tables.
std::string PlainText(TZQSheet& copy) {
  std::string text;
  TZQSection& body = copy.Section(sClient);
  for (int32_t y = 0; y < copy.RowCount(); ++y) {
    for (int32_t x = 0; x < copy.ColCount(); ++x) {
      if (x > 0) text += '\t';
      if (const TZQCell* cell = body.GetCell({x, y});
          cell != nullptr && body.AnchorOf({x, y}) == Point{x, y}) {
        text += cell->GetText();
      }
    }
    text += '\n';
  }
  return text;
}

// The bitmap on the clipboard, when a picture may be pasted.
std::optional<std::string> PastableBitmap(TZQPasteIgnore ignore) {
  if ((ignore & PasteBit(piGraphics)) != 0) return std::nullopt;
  std::optional<std::string> bmp = Clipboard().GetData(kBitmapClipboardFormat);
  if (bmp && (bmp->size() < 2 || bmp->compare(0, 2, "BM") != 0)) return std::nullopt;
  return bmp;
}

void PastePicture(TZQProCell& range, const std::string& bmp) {
  TZQSection* section = range.GetSection();
  if (section == nullptr || IsEmptyRange(range)) return;
  Rect area = range.GetRect();
  if (!section->ClipToSector(area)) return;
  if (area.Width() > 1 || area.Height() > 1) section->Merge(area);
  auto* cell = static_cast<TZQCPicture*>(
      section->CellWithClass({area.left, area.top}, &TZQCPicture::StaticClass()));
  std::string data;
  const auto n = static_cast<uint32_t>(bmp.size());
  for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
  cell->Picture().SetGraphic("TBitmap", data + bmp);
}

}  // namespace

bool CanPaste(TZQProCell& /*range*/, TZQPasteIgnore ignore) {
  try {
    if ((ignore & PasteBit(piGraphics)) == 0 && Clipboard().HasFormat(kBitmapClipboardFormat)) {
      return true;
    }
    return Clipboard().HasFormat(kSheetClipboardFormat);
  } catch (...) {
    return false;
  }
}

void CopyToClipboard(TZQProCell& range) {
  TZQSection* section = range.GetSection();
  if (section == nullptr || IsEmptyRange(range)) return;
  const Rect r = range.GetRect();
  TZQSheet copy;
  copy.SetTitleCols(0);
  copy.SetTitleRows(0);
  copy.SetColCount(r.Width());
  copy.SetRowCount(r.Height());
  if (TZQSheet* sheet = section->Sheet()) copy.SetStyler(sheet->Styler());
  CopyRangeTo(range, copy);
  zqbase::MemoryStream stream;
  copy.SaveToStream(stream);
  try {
    Clipboard().SetData({{std::string(kSheetClipboardFormat), stream.Bytes()},
                         {std::string(kTextClipboardFormat), PlainText(copy)}});
  } catch (...) {
    // A clipboard that refuses the copy is not the user's error to handle.
  }
}

void CutToClipboard(TZQProCell& range) {
  CopyToClipboard(range);
  if (auto* r = dynamic_cast<TZQProRange*>(&range)) {
    r->Clear(1);
  } else if (TZQSection* section = range.GetSection()) {
    section->ClearCells(range.GetRect());
  }
}

void PasteFromClipboard(TZQProCell& range, TZQPasteIgnore ignore) {
  if (std::optional<std::string> bmp = PastableBitmap(ignore)) {
    PastePicture(range, *bmp);
    return;
  }
  std::optional<std::string> bytes = Clipboard().GetData(kSheetClipboardFormat);
  if (!bytes) return;
  zqbase::MemoryStream stream(std::move(*bytes));
  std::string class_name;
  try {
    class_name = zqbase::PeekComponentClass(stream);
  } catch (const zqbase::Exception&) {
    RaiseGridError(messages::kUnknownStreamFormat);
  }
  if (class_name != TZQSheet::StaticClass().name) {
    throw EZQGridError(zqbase::Format(kCannotPaste, {std::string_view(class_name)}));
  }
  TZQSheet pasted;
  pasted.LoadFromStream(stream);
  PasteSheetInto(pasted, range, ignore);
}

}  // namespace zqengine
