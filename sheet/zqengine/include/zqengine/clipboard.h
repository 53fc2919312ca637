// Copying, cutting and pasting cells and ranges through the clipboard port
// (zqbase/ports.h). A copy travels as the component stream of a temporary
// sheet under a private format, with the cells' display texts as plain text
// beside it; a picture on the clipboard (a bitmap file) can be pasted into a
// range as a picture cell. What is pasted is read as untrusted bytes.
#pragma once

#include <string_view>

#include "zqengine/range.h"

namespace zqengine {

// The clipboard formats this set reads and writes.
inline constexpr std::string_view kSheetClipboardFormat = "application/x-zqgrid-sheet";
inline constexpr std::string_view kTextClipboardFormat = "text/plain";  // UTF-8
inline constexpr std::string_view kBitmapClipboardFormat = "image/bmp";

// True when the clipboard holds a picture (and `ignore` lacks piGraphics) or
// a sheet; false when the clipboard cannot be read.
bool CanPaste(TZQProCell& range, TZQPasteIgnore ignore);

// Puts the range on the clipboard: a temporary sheet of the range's size
// with the range's cells, formatting, merged areas and shown lines, and the
// range's styler. A clipboard that refuses it is not reported.
void CopyToClipboard(TZQProCell& range);

// Copies, then clears the range's contents.
void CutToClipboard(TZQProCell& range);

// Pastes a picture into the range merged as a whole (unless `ignore` holds
// piGraphics), else the sheet on the clipboard at the range's origin. A
// component of another class raises EZQGridError "Cannot paste "<class>"
// component class!" and changes nothing; damaged data raises the set's stream
// error and changes nothing.
void PasteFromClipboard(TZQProCell& range, TZQPasteIgnore ignore);

}  // namespace zqengine
