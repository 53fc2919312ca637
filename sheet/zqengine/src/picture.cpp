// The picture a picture cell owns, its block in the cell record, and the
// picture cell's drawing.
#include <algorithm>
#include <cstring>
#include <limits>

#include "zqbase/exceptions.h"
#include "zqengine/cells.h"

using zqbase::Rect;
using zqbase::Size;

namespace zqengine {

namespace {

uint32_t Le(const std::string& data, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The size of a bitmap file.
Size BitmapFileSize(const std::string& bmp) {
  if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  const uint32_t header = Le(bmp, 14, 4);
  if (header == 12) {
    return {static_cast<int32_t>(Le(bmp, 18, 2)), static_cast<int32_t>(Le(bmp, 20, 2))};
  }
  if (bmp.size() < 26) return {};
  const auto width = static_cast<int32_t>(Le(bmp, 18, 4));
  const auto height = static_cast<int32_t>(Le(bmp, 22, 4));
  // A negative height is a top-down bitmap.
  if (width <= 0 || height == INT32_MIN) return {};
  return {width, height < 0 ? -height : height};
}

// The size of the first image of an icon file (0 in a directory entry means 256).
Size IconFileSize(const std::string& ico) {
  if (ico.size() < 8 || Le(ico, 0, 2) != 0 || Le(ico, 2, 2) != 1 || Le(ico, 4, 2) == 0) return {};
  const int32_t w = static_cast<uint8_t>(ico[6]);
  const int32_t h = static_cast<uint8_t>(ico[7]);
  return {w == 0 ? 256 : w, h == 0 ? 256 : h};
}

// The size in a JPEG's start-of-frame segment.
Size JpegSize(const std::string& jpg) {
  if (jpg.size() < 4 || static_cast<uint8_t>(jpg[0]) != 0xFF ||
      static_cast<uint8_t>(jpg[1]) != 0xD8) {
    return {};
  }
  size_t at = 2;
  while (at + 4 <= jpg.size()) {
    if (static_cast<uint8_t>(jpg[at]) != 0xFF) return {};
    const uint8_t marker = static_cast<uint8_t>(jpg[at + 1]);
    const size_t length =
        (static_cast<uint8_t>(jpg[at + 2]) << 8) | static_cast<uint8_t>(jpg[at + 3]);
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > jpg.size()) return {};
      const int32_t h =
          (static_cast<uint8_t>(jpg[at + 5]) << 8) | static_cast<uint8_t>(jpg[at + 6]);
      const int32_t w =
          (static_cast<uint8_t>(jpg[at + 7]) << 8) | static_cast<uint8_t>(jpg[at + 8]);
      return {w, h};
    }
    if (length < 2) return {};
    at += 2 + length;
  }
  return {};
}

// A bitmap's and a JPEG's data is a 32-bit byte count and the file.
std::string CountedFile(const std::string& data) {
  if (data.size() < 4) return {};
  const uint32_t count = Le(data, 0, 4);
  if (count > data.size() - 4) return {};
  return data.substr(4, count);
}

}  // namespace

// ---- TZQPicture ----

void TZQPicture::SetGraphic(const std::string& graphic_class, std::string data) {
  graphic_class_ = graphic_class;
  data_ = graphic_class.empty() ? std::string() : std::move(data);
  Size size;
  if (graphic_class_ == "TBitmap") size = BitmapFileSize(CountedFile(data_));
  if (graphic_class_ == "TJPEGImage") size = JpegSize(CountedFile(data_));
  if (graphic_class_ == "TIcon") size = IconFileSize(data_);
  width_ = size.cx;
  height_ = size.cy;
  if (on_change) on_change();
}

void TZQPicture::Assign(const zqbase::Persistent* source) {
  if (source == nullptr) {
    Clear();
    return;
  }
  if (auto* other = dynamic_cast<const TZQPicture*>(source)) {
    if (other != this) SetGraphic(other->graphic_class_, other->data_);
    return;
  }
  zqbase::Persistent::Assign(source);
}

void TZQPicture::ReadData(zqbase::Stream& stream, int64_t end) {
  const uint8_t length = stream.ReadU8();
  // The class name belongs to this block: it may not reach into what follows.
  if (length == 0 || (end >= 0 && stream.Position() + length > end)) {
    throw zqbase::EReadError(std::string(zqbase::messages::kReadError));
  }
  std::string graphic_class = stream.ReadBytes(length);
  const int64_t available = end < 0 ? stream.Remaining() : end - stream.Position();
  // Every graphic's data is kept as stored, so classes this program cannot
  // show survive the next save.
  std::string data = stream.ReadBytes(available > 0 ? available : 0);
  SetGraphic(graphic_class, std::move(data));
}

void TZQPicture::WriteData(zqbase::Stream& stream) const {
  stream.WriteU8(static_cast<uint8_t>(graphic_class_.size()));
  stream.WriteBytes(graphic_class_);
  stream.WriteBytes(data_);
}

void TZQPicture::Serialize(zqbase::Stream& stream, bool writing, int64_t end) {
  TZQFiler filer(stream, writing);
  filer.DefineBinaryProperty([this, end](zqbase::Stream& s) { ReadData(s, end); },
                             [this](zqbase::Stream& s) { WriteData(s); }, HasGraphic());
}

void TZQFiler::DefineBinaryProperty(const std::function<void(zqbase::Stream&)>& read,
                                    const std::function<void(zqbase::Stream&)>& write,
                                    bool has_data) {
  if (writing_) {
    stream_.WriteU8(has_data ? 1 : 0);
    if (has_data) write(stream_);
  } else if (stream_.ReadU8() != 0) {
    read(stream_);
  }
}

// ---- TZQCPicture ----

TZQCPicture::TZQCPicture(zqbase::Persistent* owner) : TZQCell(owner) {
  TZQCPicture::CreateContent();
}

TZQCPicture::~TZQCPicture() { TZQCPicture::FreeContent(); }

void TZQCPicture::CreateContent() {
  if (picture_ != nullptr) return;
  picture_ = std::make_unique<TZQPicture>();
  picture_->on_change = [this] { ValueChanged(); };
}

void TZQCPicture::FreeContent() { picture_.reset(); }

Size TZQCPicture::GetExtent(zqbase::Canvas& /*canvas*/) {
  if (picture_ == nullptr || picture_->IsEmpty() || WrapMode() != wmClip) return {0, 0};
  return {picture_->Width() + Indent(), picture_->Height()};
}

void TZQCPicture::Draw(const CellDrawRequest& request, const Rect& rect) {
  if (request.canvas == nullptr || picture_ == nullptr || picture_->IsEmpty()) return;
  // The scaled size in 64 bits, kept within int32: a picture of a crafted
  // size at a large scale must not wrap to a small or negative box.
  const int64_t scale = request.scale;
  auto scaled = [scale](int32_t length) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{length} * scale / 100, 0, std::numeric_limits<int32_t>::max()));
  };
  const Size natural{scaled(picture_->Width()), scaled(picture_->Height())};
  const int mode = picture_->IsIcon() ? 0 : static_cast<int>(request.wrap_mode);
  if (auto box = PlaceBox(rect, natural, request.horz_align, request.vert_align, mode)) {
    request.canvas->StretchDraw(*box, picture_->GraphicClass(), picture_->Data());
  }
}

void TZQCPicture::ReadData(zqbase::Stream& stream) {
  TZQCell::ReadData(stream);
  CreateContent();
  // Reading the picture is no change of the cell's value: the props the
  // record gave stay as they are, as for every other class.
  std::function<void()> report = std::move(picture_->on_change);
  picture_->on_change = nullptr;
  try {
    picture_->Clear();
    picture_->Serialize(stream, false, RecordEnd());
  } catch (...) {
    picture_->on_change = std::move(report);
    throw;
  }
  picture_->on_change = std::move(report);
  SetState(kTextStale, true);
}

void TZQCPicture::WriteData(zqbase::Stream& stream) {
  TZQCell::WriteData(stream);
  if (picture_ == nullptr) {
    stream.WriteU8(0);
    return;
  }
  picture_->Serialize(stream, true);
}

}  // namespace zqengine
