// Clipboard data from outside: the first byte chooses the format it is put
// under (the sheet format, or a bitmap) and the paste options; the rest is
// the data, pasted into a 6 x 6 range of a sheet with some cells, merged
// areas, a hidden column and a read-only cell. Pasting may refuse the data
// only with the set's error.
#include <cstdint>
#include <string>

#include "zqbase/ports.h"
#include "zqengine/clipboard.h"
#include "zqengine/errors.h"
#include "zqengine/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zqbase::MemoryClipboard clipboard;
  static const bool ready = [] {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqbase::SetPorts({nullptr, &clipboard, nullptr, nullptr});
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view format =
      (control & 0x80) != 0 ? zqengine::kBitmapClipboardFormat : zqengine::kSheetClipboardFormat;
  clipboard.SetData({{std::string(format), bytes}});

  zqengine::TZQSheet sheet;
  sheet.SetColCount(12);
  sheet.SetRowCount(12);
  sheet.SetText(3, 3, "x");
  sheet.Section(zqengine::sClient).Merge({4, 4, 6, 5});
  sheet.SetLineVisible(5, zqengine::sCols, false);
  zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {2, 2, 3, 3})
      .SetStyles(zqengine::CellStyleBit(zqengine::csReadOnly));
  zqengine::TZQSectionRange range(sheet.Section(zqengine::sClient),
                                  {control & 3, (control >> 2) & 3, 6, 6});
  zqengine::CanPaste(range, static_cast<zqengine::TZQPasteIgnore>(control >> 4 & 0x7));
  try {
    zqengine::PasteFromClipboard(range,
                                 static_cast<zqengine::TZQPasteIgnore>((control >> 4) & 0x7));
  } catch (const zqengine::EZQGridError&) {
  }
  return 0;
}
