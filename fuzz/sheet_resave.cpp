// A sheet file read and saved is read and saved again: the second read holds
// what the first did and the second save writes the first save's bytes, for
// any input the sheet takes (damaged records included). Loading may refuse
// the input only with the set's error; a save it made must always be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sheet_cell_classes.h"
#include "sheet_description.h"
#include "zqengine/errors.h"
#include "zqengine/sheet.h"

namespace {

// A sheet whose styler is named, so style references resolve.
struct FuzzSheet {
  FuzzSheet() {
    styler.SetName("FuzzStyler");
    styler.AddStyle("a");
    styler.AddStyle("b");
    sheet.SetStyler(&styler);
  }
  ~FuzzSheet() { sheet.SetStyler(nullptr); }
  zqengine::TZQStyler styler;
  zqengine::TZQSheet sheet;
};

std::string Save(zqengine::TZQSheet& sheet) {
  zqbase::MemoryStream out;
  sheet.SaveToStream(out);
  return out.Bytes();
}

// Reports what differs, bytes other than printable ASCII as \xNN, and stops.
[[noreturn]] void Finding(const std::string& what) {
  std::string shown;
  for (const char c : what) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte < 0x7F) || c == '\n') {
      shown += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  std::fprintf(stderr, "%s\n", shown.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterSheetCellClasses();
  FuzzSheet first;
  zqbase::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    first.sheet.LoadFromStream(in);
  } catch (const zqengine::EZQGridError&) {
    return 0;
  }
  const std::string saved = Save(first.sheet);
  FuzzSheet second;
  zqbase::MemoryStream back(saved);
  try {
    second.sheet.LoadFromStream(back);
  } catch (const std::exception& e) {
    Finding(std::string("a save was refused: ") + e.what());
  }
  const std::string difference =
      zqengine::testing_sheet::FirstDifference(zqengine::testing_sheet::Describe(first.sheet),
                                               zqengine::testing_sheet::Describe(second.sheet));
  if (!difference.empty()) Finding("read again, the sheet differs at " + difference);
  const std::string again = Save(second.sheet);
  if (again != saved) {
    Finding("saved again, " + std::to_string(saved.size()) + " bytes became " +
            std::to_string(again.size()));
  }
  return 0;
}
