// Renders a sheet for people to look at: the whole sheet (corner, titles
// and body) into an image as a grid shows it at 100 %, or every printed
// page into a PDF file. The zqshot program and the painting tests use it.
#pragma once

#include <QImage>
#include <QString>

#include "zqbase/canvas.h"
#include "zqengine/sheet.h"

namespace zqrender {

// The pixel size of the whole sheet at 100 %: titles plus body.
zqbase::Size SheetSize(const zqengine::TZQSheet& sheet);

// Paints every sector with its top-left at (0, 0) of the canvas: grid
// lines, title frames, comment marks, and style marks in `design_mode`.
void PaintSheet(zqengine::TZQSheet& sheet, zqbase::Canvas& canvas, bool design_mode = false);

// PaintSheet into a new 96-dpi image of SheetSize.
QImage RenderSheet(zqengine::TZQSheet& sheet, bool design_mode = false);

// Prints every page of the sheet into a PDF file at 600 dpi on A4 (the
// printer port and the manager's printer metrics are put back afterwards).
// Returns the number of pages written; printer errors propagate.
int PrintToPdf(zqengine::TZQSheet& sheet, const QString& path);

}  // namespace zqrender
