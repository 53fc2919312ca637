/*
 * Adapts Qt's screen, clipboard and desktop services to the program's port interfaces. Pixel
 * density comes from the primary screen. The clipboard is read and written as named formats
 * holding raw byte strings, and the bitmap format is bridged to Qt's image data in both
 * directions, so pictures from other programs can be read and ours can be pasted elsewhere. URLs
 * are handed to the desktop to open.
 */
#include "zqqt/qt_ports.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <cmath>

namespace zqqt {

namespace {
// Passes the length explicitly, so the view need not be null-terminated and embedded zero bytes
// are kept.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

int32_t QtScreenInfo::PixelsPerInch() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  // Rounds the logical DPI, so 143.6 becomes 144; a value below 0.5 rounds to 0 and gets the same
  // fallback as a missing screen.
  int32_t ppi = static_cast<int32_t>(std::lround(screen->logicalDotsPerInch()));
  return ppi > 0 ? ppi : 96;
}

bool QtClipboard::HasFormat(std::string_view format) const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return false;
  // The bitmap format also counts as present when the clipboard holds only a Qt image and no bytes
  // under that name.
  if (format == kBitmapFormat && data->hasImage()) return true;
  return data->hasFormat(ToQString(format));
}

std::optional<std::string> QtClipboard::GetData(std::string_view format) const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return std::nullopt;
  QString name = ToQString(format);
  // Bytes stored under the bitmap name win; conversion happens only when they are absent but an
  // image exists.
  if (format == kBitmapFormat && !data->hasFormat(name) && data->hasImage()) {
    // Another program's picture: as a bitmap file.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed BMP encoding gives nullopt rather than an empty string.
    if (image.isNull() || !image.save(&buffer, "BMP")) return std::nullopt;
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (!data->hasFormat(name)) return std::nullopt;
  QByteArray bytes = data->data(name);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Replaces the whole clipboard content; a later entry with the same name replaces the earlier
// entry's bytes.
void QtClipboard::SetData(const std::vector<std::pair<std::string, std::string>>& formats) {
  auto* data = new QMimeData;
  for (const auto& [name, bytes] : formats) {
    const QByteArray array(bytes.data(), static_cast<qsizetype>(bytes.size()));
    data->setData(ToQString(name), array);
    if (name == kBitmapFormat) {
      QImage image;
      // Bitmap bytes are also published as an image so other programs can paste them; bytes that
      // don't decode as BMP are set only raw.
      if (image.loadFromData(array, "BMP")) data->setImageData(image);
    }
  }
  QGuiApplication::clipboard()->setMimeData(data);  // takes ownership
}

void QtClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

bool QtShell::OpenUrl(const std::string& url) {
  QUrl target(ToQString(url), QUrl::StrictMode);
  // Strict parsing rejects malformed text, and requiring a scheme keeps bare relative text such as
  // "report.pdf" from reaching the desktop.
  if (!target.isValid() || target.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(target);
}

}  // namespace zqqt
