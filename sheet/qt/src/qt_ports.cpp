/*
 * Implements the zqbase screen, clipboard and shell ports on top of Qt's application objects. Each
 * call asks QGuiApplication for the primary screen or the clipboard again, so no state is kept
 * between calls. Clipboard formats and payloads are byte strings whose format names are decoded
 * from UTF-8. URLs are parsed strictly before they are handed on.
 */
#include "zqqt/qt_ports.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace zqqt {

namespace {
// Decodes by explicit length, so the string_view need not be null-terminated.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

int32_t QtScreenInfo::PixelsPerInch() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  // Rounds to the nearest whole value, so 95.6 becomes 96; a reading of zero or less falls back to
  // 96, as with no screen.
  int32_t ppi = static_cast<int32_t>(std::lround(screen->logicalDotsPerInch()));
  return ppi > 0 ? ppi : 96;
}

bool QtClipboard::HasFormat(std::string_view format) const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasFormat(ToQString(format));
}

std::optional<std::string> QtClipboard::GetData(std::string_view format) const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QString name = ToQString(format);
  // A missing format gives nullopt, while a present but empty payload gives an empty string.
  if (data == nullptr || !data->hasFormat(name)) return std::nullopt;
  QByteArray bytes = data->data(name);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void QtClipboard::SetData(const std::vector<std::pair<std::string, std::string>>& formats) {
  // A fresh QMimeData replaces the whole clipboard content, so formats not listed are lost; with a
  // duplicate name the later pair wins.
  auto* data = new QMimeData;
  for (const auto& [name, bytes] : formats) {
    data->setData(ToQString(name),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  QGuiApplication::clipboard()->setMimeData(data);  // takes ownership
}

void QtClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

bool QtShell::OpenUrl(const std::string& url) {
  QUrl target(ToQString(url), QUrl::StrictMode);
  // A bare relative text such as "notes.txt" parses but has no scheme, so it is refused.
  if (!target.isValid() || target.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(target);
}

}  // namespace zqqt
