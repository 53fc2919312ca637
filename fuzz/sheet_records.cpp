// The sheet's stream readers over outside bytes: a sector block (cells of
// every class, attribute tables, hints, merged areas), the sparse value lists
// of widths and attributes, and style records. Input: one byte that picks the
// reader (and the sector), then the stream.
//
// A reader may refuse what it is given only with the class library's own
// errors; anything else (a crash, an allocation sized from the stream, a
// foreign exception) is a finding. What was read is written back and read
// again, since a block the reader accepted must be one the writer can write.
#include <cstdint>
#include <memory>
#include <string>

#include "input_cursor.h"
#include "sheet_cell_classes.h"
#include "zqbase/exceptions.h"
#include "zqbase/stream.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"
#include "zqengine/slist.h"
#include "zqengine/style.h"

namespace {

// A small sheet with titles and a styler of two named styles, as a loaded
// file would meet it.
struct LoadingSheet {
  LoadingSheet() {
    styler.AddStyle("Head");
    styler.AddStyle("Total");
    sheet.SetColCount(12);
    sheet.SetRowCount(12);
    sheet.SetTitleRows(2);
    sheet.SetTitleCols(1);
    sheet.SetStyler(&styler);
  }
  ~LoadingSheet() { sheet.SetStyler(nullptr); }
  zqengine::TZQStyler styler;
  zqengine::TZQSheet sheet;
};

void ReadSector(zqengine::TZQSector kind, const std::string& bytes) {
  LoadingSheet loading;
  zqengine::TZQSection& section = loading.sheet.Section(kind);
  zqbase::MemoryStream in(bytes);
  section.ReadSection(in);
  section.ResolveStyles(loading.sheet.Styler());
  zqbase::MemoryStream out;
  section.WriteSection(out);
  LoadingSheet again;
  zqbase::MemoryStream back(out.Bytes());
  again.sheet.Section(kind).ReadSection(back);
}

template <typename List>
void ReadList(const std::string& bytes) {
  List list;
  zqbase::MemoryStream in(bytes);
  list.LoadFromStream(in);
  zqbase::MemoryStream out;
  list.SaveToStream(out);
  List again;
  zqbase::MemoryStream back(out.Bytes());
  again.LoadFromStream(back);
}

void ReadStyles(const std::string& bytes) {
  zqengine::TZQStyler styler;
  zqbase::MemoryStream in(bytes);
  // Records one after another, as a styler's file holds them.
  while (in.Remaining() > 0) {
    auto* style = new zqengine::TZQStyle(&styler);  // the styler owns it
    const int64_t before = in.Position();
    style->ReadRecord(in);
    if (in.Position() <= before) break;
  }
}

void ReadBaseStyle(const std::string& bytes) {
  LoadingSheet loading;
  zqengine::TZQBaseStyle base(&loading.sheet, true);
  zqbase::MemoryStream in(bytes);
  base.ReadRecord(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterSheetCellClasses();
  fuzz::InputCursor input(data, size);
  const uint8_t which = input.Byte();
  const std::string bytes = input.Rest();
  try {
    switch (which % 7) {
      case 0:
        ReadSector(zqengine::sClient, bytes);
        break;
      case 1:
        ReadSector(zqengine::sTitle, bytes);
        break;
      case 2:
        ReadSector(zqengine::sCols, bytes);
        break;
      case 3:
        ReadList<zqengine::TZeroSList>(bytes);
        break;
      case 4:
        ReadList<zqengine::TDefSList>(bytes);
        break;
      case 5:
        ReadStyles(bytes);
        break;
      default:
        ReadBaseStyle(bytes);
        break;
    }
  } catch (const zqbase::Exception&) {
    // Refused: the readers' own way to say the bytes are not a sheet.
  }
  return 0;
}
