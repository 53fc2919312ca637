/*
 * Implements sheet-level commands on the grid's sheet: row and column insertion, deletion, hiding
 * and autofit, clearing, design mode, hyperlinks, formulas, pictures, backgrounds and
 * recalculation. Row and column actions receive the selection as a sheet rectangle, converted by
 * SelectedSheetRect from section coordinates. They treat that rectangle as half-open, from left
 * and top up to right and bottom. LoadPictureFile reads an image file, checks that Qt can decode
 * it and stores it as a tagged graphic. It throws EZQGridError on any failure before the target
 * picture is changed.
 */
#include "zqactions/sheet_actions.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>

#include "uikitcmds/prompt.h"
#include "zqengine/cells.h"
#include "zqengine/errors.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"

using zqbase::Rect;
using zqbase::Variant;
using zqengine::EZQGridError;
using zqengine::sCols;
using zqengine::TZQAxis;
using zqengine::TZQCFormula;
using zqengine::TZQClass;
using zqengine::TZQCPicture;
using zqengine::TZQCUrl;
using zqengine::TZQPicture;
using zqengine::TZQProRange;
using zqengine::TZQSheet;
using zqgridport::GetGrid;
using zqgridport::TZQEditMode;
using zqgridport::ZQActionGrid;

namespace zqactions {

// Returns false and leaves rect untouched when there is no grid, selection or section.
bool SelectedSheetRect(ZQActionGrid* grid, Rect& rect) {
  TZQProRange* selection = grid != nullptr ? grid->GridSelection() : nullptr;
  if (selection == nullptr || selection->GetSection() == nullptr) return false;
  rect = selection->GetSection()->ToSheetRect(selection->GetRect());
  return true;
}

void TZQInsertColumns::Apply(TZQSheet& sheet, const Rect& selected) {
  // At least one column is inserted: left 2, right 2 inserts one at 2, while left 2, right 5
  // inserts three.
  sheet.InsertColumns(selected.left, std::max(1, selected.right - selected.left));
}

void TZQInsertRows::Apply(TZQSheet& sheet, const Rect& selected) {
  sheet.InsertRows(selected.top, std::max(1, selected.bottom - selected.top));
}

void TZQDeleteColumns::Apply(TZQSheet& sheet, const Rect& selected) {
  // Deletion passes the negative width to InsertColumns: left 2, right 5 gives a count of -3.
  sheet.InsertColumns(selected.left, selected.left - selected.right);
}

void TZQDeleteRows::Apply(TZQSheet& sheet, const Rect& selected) {
  sheet.InsertRows(selected.top, selected.top - selected.bottom);
}

namespace {

// Calls `each` with every column (sCols) or row of `selected`.
template <class Each>
void ForEachSelectedLine(const Rect& selected, TZQAxis axis, Each each) {
  const bool columns = axis == sCols;
  const int32_t last = columns ? selected.right : selected.bottom;
  // Half-open: for columns, left 1 and right 4 visit 1, 2 and 3.
  for (int32_t line = columns ? selected.left : selected.top; line < last; ++line) each(line);
}

}  // namespace

void TZQLineVisibilityAction::Apply(TZQSheet& sheet, const Rect& selected) {
  ForEachSelectedLine(selected, axis_,
                      [&](int32_t line) { sheet.SetLineVisible(line, axis_, visible_); });
}

void TZQAutofitAction::Apply(TZQSheet& sheet, const Rect& selected) {
  ForEachSelectedLine(selected, axis_, [&](int32_t line) { sheet.SetLineSize(line, axis_, -1); });
}

bool TZQCustomClearAction::IsGridEnabled(ZQActionGrid* grid) {
  return TZQLimitedAction::IsGridEnabled(grid) && grid->GridSelection() != nullptr;
}

void TZQCustomClearAction::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr) selection->Clear(what_);
}

void TZQDesignMode::UpdateTarget(QObject* target) {
  TZQFreeAction::UpdateTarget(target);
  if (ZQActionGrid* grid = GetGrid(); grid != nullptr)
    SetChecked(Enabled() && grid->GridDesignMode());
}

void TZQDesignMode::ExecuteGrid(ZQActionGrid* grid) {
  // The toggle follows the check mark the user saw.
  grid->SetGridDesignMode(!Checked());
}

QString& LastUrl() {
  // Kept between calls, so the prompt offers the last URL accepted; it starts out as just the
  // scheme prefix.
  static QString url = QStringLiteral("http://");
  return url;
}

namespace {

// Gives the cell at sheet position (col, row) the class `cell_class`.
void SetCellClassAtCell(TZQSheet& sheet, int32_t col, int32_t row, TZQClass cell_class) {
  // Maps the sheet position to its sector and local coordinates before setting the class.
  sheet.Section(sheet.SectorOf(col, row)).SetCellClassAt(sheet.ToLocal(col, row), cell_class);
}

}  // namespace

void TZQInsertHyperlink::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  int32_t col = 0;
  int32_t row = 0;
  if (sheet == nullptr || !grid->GridCurrentCell(col, row)) return;
  QString url = LastUrl();
  if (!uikitcmds::GetPrompter().InputQuery(QStringLiteral("Insert Hyperlink"),
                                           QStringLiteral("Enter URL:"), url)) {
    return;
  }
  // Stored only after the prompt is accepted; a cancelled prompt keeps the previous URL.
  LastUrl() = url;
  // The URL class is set before the value, so the value lands in a URL cell.
  SetCellClassAtCell(*sheet, col, row, &TZQCUrl::StaticClass());
  sheet->SetValue(col, row, Variant(url.toStdString()));
}

void TZQInsertFormula::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  int32_t col = 0;
  int32_t row = 0;
  if (sheet == nullptr || !grid->GridCurrentCell(col, row)) return;
  SetCellClassAtCell(*sheet, col, row, &TZQCFormula::StaticClass());
  // No display format; the edit format takes formula input.
  sheet->GetCell(col, row)->SetFormat("|f");
  sheet->SetText(col, row, "=");
  // Ends in entry editing, so typing continues after the equals sign.
  grid->GridSetEditMode(TZQEditMode::kEnter);
}

void TZQEditHint::ExecuteGrid(ZQActionGrid* grid) { grid->GridEditHint(true); }

namespace {

// A bitmap's and a JPEG's graphic data: a 32-bit byte count, then the file.
std::string Counted(const QByteArray& file) {
  std::string data;
  const auto n = static_cast<uint32_t>(file.size());
  // Little-endian count: a 300-byte file gets the bytes 2C 01 00 00 in front of its data.
  for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
  data.append(file.constData(), static_cast<size_t>(file.size()));
  return data;
}

[[noreturn]] void PictureError(const QString& file_name, const char* why) {
  throw EZQGridError(QStringLiteral("Cannot load the picture \"%1\": %2.")
                         .arg(file_name, QString::fromLatin1(why))
                         .toStdString());
}

}  // namespace

void LoadPictureFile(const QString& file_name, TZQPicture& picture) {
  QFile file(file_name);
  // PictureError throws, so each failed check ends the load there.
  if (!file.open(QIODevice::ReadOnly)) PictureError(file_name, "the file cannot be read");
  const QByteArray bytes = file.readAll();
  QImage image;
  // Decoding is tested first, so a file whose leading bytes match a tested prefix but whose data
  // cannot be decoded still fails.
  if (!image.loadFromData(bytes) || image.isNull()) {
    PictureError(file_name, "the file holds no picture this program reads");
  }
  TZQPicture loaded;
  // Files matching the bitmap or JPEG prefix keep their bytes behind a count; a file matching the
  // icon prefix keeps its bytes as they are.
  if (bytes.startsWith("BM")) {
    loaded.SetGraphic("TBitmap", Counted(bytes));
  } else if (bytes.startsWith("\xFF\xD8")) {
    loaded.SetGraphic("TJPEGImage", Counted(bytes));
  } else if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) {
    loaded.SetGraphic("TIcon", bytes.toStdString());
  }
  if (loaded.IsEmpty()) {
    // Every other format is kept as a bitmap, which the sheet files hold
    // and every reader of them shows.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) PictureError(file_name, "the picture cannot be converted");
    loaded.SetGraphic("TBitmap", Counted(bmp));
  }
  // Reached only if even the converted bitmap left the picture empty.
  if (loaded.IsEmpty()) PictureError(file_name, "the picture has no size");
  // The target is assigned only after every check has passed, so a failed load leaves it as it
  // was.
  picture.Assign(&loaded);
}

void TZQInsertPicture::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  TZQProRange* selection = grid->GridSelection();
  int32_t col = 0;
  int32_t row = 0;
  if (sheet == nullptr || selection == nullptr || !grid->GridCurrentCell(col, row)) return;
  QString file_name;
  if (!uikitcmds::GetPrompter().OpenPicture(QStringLiteral("Insert Image"), file_name)) return;
  // Read first: merging frees every value but the first, which a file that
  // then fails to load must not cost.
  TZQPicture loaded;
  LoadPictureFile(file_name, loaded);
  selection->Merge(false);
  selection->SetCellClass(&TZQCPicture::StaticClass());
  TZQPicture* picture = sheet->GetPicture(col, row);
  // If the current cell still has no picture, its own class is set directly and the lookup
  // repeated; if that also fails, nothing is assigned.
  if (picture == nullptr) {
    SetCellClassAtCell(*sheet, col, row, &TZQCPicture::StaticClass());
    picture = sheet->GetPicture(col, row);
  }
  if (picture != nullptr) picture->Assign(&loaded);
}

bool TZQSheetBackground::IsGridEnabled(ZQActionGrid* grid) {
  const bool enabled = TZQVisualAction::IsGridEnabled(grid);
  TZQSheet* sheet = grid != nullptr ? grid->GridSheet() : nullptr;
  const bool has_background = sheet != nullptr && sheet->Background().HasGraphic();
  // The caption changes on each enable check and names what ExecuteGrid will do.
  SetCaption(has_background ? QStringLiteral("Remove Background")
                            : QStringLiteral("Background..."));
  return enabled;
}

void TZQSheetBackground::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  if (sheet == nullptr) return;
  // The command toggles: an existing background is removed without a prompt.
  if (sheet->Background().HasGraphic()) {
    sheet->SetBackground(nullptr);
    return;
  }
  QString file_name;
  if (!uikitcmds::GetPrompter().OpenPicture(QStringLiteral("Open Background Image"), file_name)) {
    return;
  }
  // LoadPictureFile throws on failure, which leaves the background without a graphic, as it was.
  LoadPictureFile(file_name, sheet->Background());
}

void TZQSheetCalculate::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQSheet* sheet = grid->GridSheet(); sheet != nullptr) sheet->Recalculate();
}

}  // namespace zqactions
