// Sheet files and streams from outside: the whole input is loaded into a
// sheet (whose styler is named, so references resolve), then saved again.
// Loading may refuse the input only with the set's error.
#include <cstdint>
#include <string>

#include "sheet_cell_classes.h"
#include "zqengine/errors.h"
#include "zqengine/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterSheetCellClasses();
  zqengine::TZQStyler styler;
  styler.SetName("FuzzStyler");
  styler.AddStyle("a");
  styler.AddStyle("b");
  zqengine::TZQSheet sheet;
  sheet.SetStyler(&styler);
  zqbase::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    sheet.LoadFromStream(in);
  } catch (const zqengine::EZQGridError&) {
    return 0;
  }
  // What was read writes back out.
  zqbase::MemoryStream out;
  sheet.SaveToStream(out);
  return 0;
}
