// The sheet as a component stream and as a file: its published properties,
// the "ZQData" binary property that carries everything they cannot (base
// styles, explicit sizes, hidden lines, sectors), and saving files so that a
// failed save never damages the file it replaces.
#include <cstring>
#include <memory>
#include <new>

#include "cell_blocks.h"
#include "platform/file_system.h"
#include "zqbase/compstream.h"
#include "zqbase/exceptions.h"
#include "zqengine/errors.h"
#include "zqengine/helpers.h"
#include "zqengine/sheet.h"

namespace zqengine {

namespace {

constexpr std::array<TZQSector, 4> kSectorOrder = {sCols, sRows, sTitle, sClient};
constexpr const char* kMarginNames[4] = {"PrintMarginLeft", "PrintMarginTop", "PrintMarginRight",
                                         "PrintMarginBottom"};
// The first three bytes of "ZQData"; the fourth (a version) is written as
// 0x16 and not checked.
constexpr std::string_view kDataSignature = "ZQG\x16";

[[noreturn]] void BadStream() { RaiseGridError(messages::kUnknownStreamFormat); }

// Which property words become the defaults of attribute tables 2 to 7.
constexpr std::array<int, 6> kDefaultWords = {4, 5, 8, 9, 10, 11};

}  // namespace

// ---- Published properties ----

void TZQSheet::WriteProperties(zqbase::ComponentWriter& w) {
  auto integer = [&w](const char* name, int64_t value) {
    w.WritePropName(name);
    w.WriteInteger(value);
  };
  auto boolean = [&w](const char* name, bool value) {
    w.WritePropName(name);
    w.WriteBoolean(value);
  };
  if (!author_.empty()) {
    w.WritePropName("Author");
    w.WriteString(author_);
  }
  if (!title_.empty()) {
    w.WritePropName("Title");
    w.WriteString(title_);
  }
  for (int side = 0; side < 4; ++side) integer(kMarginNames[side], margins_[side]);
  w.WritePropName("PrintMode");
  w.WriteIdent(print_mode_ == pmNormal ? "pmNormal" : "pmCustom");
  integer("PrintScale", print_scale_);
  boolean("PrintHidden", print_hidden_);
  std::vector<std::string> titles;
  if ((print_titles_ & AxisBit(sCols)) != 0) titles.emplace_back("sCols");
  if ((print_titles_ & AxisBit(sRows)) != 0) titles.emplace_back("sRows");
  w.WritePropName("PrintTitles");
  w.WriteSet(titles);
  boolean("PrintGridLines", print_grid_lines_);
  const std::string styler = zqbase::ComponentReference(this, styler_);
  if (!styler.empty()) {
    w.WritePropName("Styler");
    w.WriteIdent(styler);
  }
  integer("ColCount", ColCount());
  integer("ColDefWidth", ColDefWidth());
  integer("ColMaxWidth", ColMaxWidth());
  integer("RowCount", RowCount());
  integer("RowDefHeight", RowDefHeight());
  integer("RowMaxHeight", RowMaxHeight());
  integer("TitleCols", TitleCols());
  integer("TitleRows", TitleRows());
  if (background_->HasGraphic()) {
    w.WritePropName("Background.Data");
    w.WriteBinary([this](zqbase::Stream& s) { background_->WriteData(s); });
  }
  boolean("ReadOnly", read_only_);
}

bool TZQSheet::ReadProperty(const std::string& name, zqbase::ComponentReader& r) {
  if (name == "Author") {
    SetAuthor(r.ReadString());
  } else if (name == "Title") {
    SetTitle(r.ReadString());
  } else if (name == "PrintMode") {
    const std::string mode = r.ReadIdent();
    if (mode == "pmNormal") {
      SetPrintMode(pmNormal);
    } else if (mode == "pmCustom") {
      SetPrintMode(pmCustom);
    } else {
      BadStream();
    }
  } else if (name == "PrintScale") {
    SetPrintScale(r.ReadInt32());
  } else if (name == "PrintHidden") {
    SetPrintHidden(r.ReadBoolean());
  } else if (name == "PrintTitles") {
    TZQAxes axes = 0;
    for (const std::string& member : r.ReadSet()) {
      if (member == "sCols") {
        axes |= AxisBit(sCols);
      } else if (member == "sRows") {
        axes |= AxisBit(sRows);
      } else {
        BadStream();
      }
    }
    SetPrintTitles(axes);
  } else if (name == "PrintGridLines") {
    SetPrintGridLines(r.ReadBoolean());
  } else if (name == "Styler") {
    // A name that finds no styler leaves the styler as it is.
    auto* styler = dynamic_cast<TZQStyler*>(zqbase::ResolveComponentReference(this, r.ReadIdent()));
    if (styler != nullptr) SetStyler(styler);
  } else if (name == "ColCount") {
    SetColCount(r.ReadInt32());
  } else if (name == "ColDefWidth") {
    SetColDefWidth(r.ReadInt32());
  } else if (name == "ColMaxWidth") {
    SetColMaxWidth(r.ReadInt32());
  } else if (name == "RowCount") {
    SetRowCount(r.ReadInt32());
  } else if (name == "RowDefHeight") {
    SetRowDefHeight(r.ReadInt32());
  } else if (name == "RowMaxHeight") {
    SetRowMaxHeight(r.ReadInt32());
  } else if (name == "TitleCols") {
    SetTitleCols(r.ReadInt32());
  } else if (name == "TitleRows") {
    SetTitleRows(r.ReadInt32());
  } else if (name == "Background.Data") {
    zqbase::MemoryStream data(r.ReadBinary());
    if (data.Size() == 0) {
      background_->Clear();
    } else {
      background_->ReadData(data, data.Size());
    }
  } else if (name == "ReadOnly") {
    SetReadOnly(r.ReadBoolean());
  } else {
    for (int side = 0; side < 4; ++side) {
      if (name == kMarginNames[side]) {
        SetPrintMargin(side, r.ReadInt32());
        return true;
      }
    }
    return false;
  }
  return true;
}

void TZQSheet::DefineProperties(zqbase::Filer& filer) {
  filer.DefineBinaryProperty(
      "ZQData", [this](zqbase::Stream& s, int64_t) { ReadData(s); },
      [this](zqbase::Stream& s) { WriteData(s); }, true);
}

// ---- "ZQData" ----

TZeroSList& TZQSheet::StoredList(int bit) {
  // Bits 0..3 the sizes, 4..7 the hidden lines; within each, title columns,
  // title rows, body columns, body rows.
  auto& lists = bit < 4 ? sizes_ : hidden_;
  const int i = bit % 4;
  return lists.at(i % 2)[i / 2];
}

void TZQSheet::WriteData(zqbase::Stream& stream) {
  stream.WriteBytes(kDataSignature);
  base_client_->WriteRecord(stream);
  base_title_->WriteRecord(stream);
  uint8_t flags = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (!StoredList(bit).IsEmpty()) flags |= static_cast<uint8_t>(1u << bit);
  }
  stream.WriteU8(flags);
  for (int bit = 0; bit < 8; ++bit) {
    if ((flags & (1u << bit)) != 0) StoredList(bit).SaveToStream(stream);
  }
  for (TZQSector kind : kSectorOrder) {
    if (!Section(kind).SectorBounds().IsEmpty()) Section(kind).WriteSection(stream);
  }
  SetModified(false);
}

void TZQSheet::ReadData(zqbase::Stream& stream) {
  BeginUpdate();
  // The counts the published properties left: a read that fails goes back
  // to them, so no count of a rejected list stays behind.
  std::array<std::array<int32_t, 2>, 2> counts{};
  for (TZQAxis axis : {sCols, sRows}) {
    for (int part : {kTitlePart, kBodyPart})
      counts.at(axis).at(part) = sizes_.at(axis)[part].Count();
  }
  try {
    Clear();
    const int64_t start = stream.Position();
    if (stream.Remaining() < 4 || stream.ReadBytes(3) != kDataSignature.substr(0, 3)) {
      stream.SetPosition(start);
      BadStream();
    }
    stream.ReadU8();
    if (!base_client_->ReadRecord(stream)) ++skipped_records_;
    if (!base_title_->ReadRecord(stream)) ++skipped_records_;
    if (stream.Remaining() < 1) BadStream();
    const uint8_t flags = stream.ReadU8();
    for (int bit = 0; bit < 8; ++bit) {
      if ((flags & (1u << bit)) == 0) continue;
      // A list's sections lie within the count it brings.
      StoredList(bit).LoadWithin(stream, -1);
      if (StoredList(bit).Count() > kLineCapacity) BadStream();
    }
    // A list read sets the count of its lines; the hidden lines follow the
    // sizes (a hidden list alone brings its count to them).
    for (int i = 0; i < 4; ++i) {
      TZeroSList& sizes = StoredList(i);
      TZeroSList& hidden = StoredList(i + 4);
      if ((flags & (1u << i)) == 0 && (flags & (1u << (i + 4))) != 0)
        sizes.SetCount(hidden.Count());
      hidden.SetCount(sizes.Count());
    }
    for (TZQSector kind : kSectorOrder) {
      TZQSection& section = Section(kind);
      if (section.SectorBounds().IsEmpty()) continue;
      section.ReadSection(stream);
      skipped_records_ += section.SkippedRecords();
    }
    for (TZQSector kind : kSectorOrder) {
      const TZQProStyle& base = kind == sClient ? *base_client_ : *base_title_;
      for (int t = 2; t < kAttrTableCount; ++t) {
        Section(kind).SetAttrDefault(t, base.Words()[kDefaultWords[t - 2]]);
      }
    }
    const std::vector<IZQSheetUser*> users = users_;  // a user may leave while told
    for (IZQSheetUser* u : users) {
      u->SizesChanged(0, kBodyPart);
      u->SelectionsChanged(1);
      u->InvalidateAll();
    }
  } catch (...) {
    ClearWithCounts(counts);
    EndUpdate();
    SetModified(false);
    throw;
  }
  EndUpdate();
  SetModified(false);
}

// ---- Streams and files ----

void TZQSheet::SaveToStream(zqbase::Stream& stream) {
  BeginUpdate();
  try {
    zqbase::WriteComponent(stream, *this, *this);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZQSheet::LoadFromStream(zqbase::Stream& stream) {
  // The cells cleared below are the memory of the cells read.
  const BlockReuseScope reuse;
  skipped_records_ = 0;
  BeginUpdate();
  // Whatever went wrong, the sheet ends empty rather than half read, the
  // batch is closed and Modified is false.
  auto fail = [this] {
    try {
      Clear();
    } catch (...) {
    }
    EndUpdate();
    SetModified(false);
  };
  try {
    // Cleared first: a stream without "ZQData" must not keep cells of the
    // document before.
    Clear();
    zqbase::ReadComponent(stream, *this, *this);
  } catch (const EZQGridError&) {
    fail();
    throw;
  } catch (const std::exception&) {
    // Stream errors, and an allocation a damaged count asked for.
    fail();
    BadStream();
  }
  EndUpdate();
  SetModified(false);
}

void TZQSheet::SaveToFile(const std::string& path) {
  const bool was_modified = Modified();
  zqbase::MemoryStream bytes;
  SaveToStream(bytes);
  platform::FileSystem& files = platform::CurrentFileSystem();
  platform::FileError error;
  std::unique_ptr<platform::FileReplacement> file = files.BeginReplace(path, {}, &error);
  if (!file) {
    SetModified(was_modified);
    throw zqbase::EFCreateError(
        zqbase::Format(zqbase::messages::kFCreateErrorEx, {path, error.cause}));
  }
  if (!file->Append(bytes.Bytes().data(), bytes.Bytes().size(), &error) || !file->Commit(&error)) {
    // Nothing was saved: the sheet still differs from its file.
    SetModified(was_modified);
    throw zqbase::EWriteError(
        zqbase::Format(zqbase::messages::kFWriteErrorEx, {path, error.cause}));
  }
}

void TZQSheet::LoadFromFile(const std::string& path) {
  // Read whole first: the readers ask for the bytes left at every step,
  // which a memory stream answers without a system call. A file that is no
  // component stream is refused after its signature.
  platform::WholeFileRequest request;
  request.max_size = kMaxSheetFileBytes;
  request.header_size = zqbase::kComponentSignature.size();
  request.header_ok = [](std::string_view header) { return header == zqbase::kComponentSignature; };
  std::string bytes;
  platform::FileError error;
  if (platform::ReadWholeFile(platform::CurrentFileSystem(), path, request, &bytes, &error) ==
      platform::WholeFileResult::kFailed) {
    throw zqbase::EFOpenError(zqbase::Format(zqbase::messages::kFOpenErrorEx, {path, error.cause}));
  }
  // A refused signature comes here with only its bytes, which the stream
  // reader refuses as it refuses any stream that is not a sheet.
  zqbase::MemoryStream stream(std::move(bytes));
  LoadFromStream(stream);
}

}  // namespace zqengine
