// The ports of zqbase on Qt: the screen's pixels per inch, the system
// clipboard and the desktop's URL handler. Each needs a running
// QGuiApplication.
#pragma once

#include "zqbase/ports.h"

namespace zqqt {

// The primary screen's logical pixels per inch; 96 without a screen.
class QtScreenInfo : public zqbase::ScreenInfo {
 public:
  int32_t PixelsPerInch() const override;
};

// The system clipboard. Every format is a MIME type; the text format
// "text/plain" holds UTF-8 text.
// The system clipboard. Formats travel as MIME data; besides, any image on
// the clipboard (put there by any program, in any image format) is offered
// as "image/bmp", a bitmap file, and "image/bmp" data put here is offered to
// other programs as an image.
class QtClipboard : public zqbase::ClipboardPort {
 public:
  static constexpr std::string_view kBitmapFormat = "image/bmp";
  bool HasFormat(std::string_view format) const override;
  std::optional<std::string> GetData(std::string_view format) const override;
  void SetData(const std::vector<std::pair<std::string, std::string>>& formats) override;
  void Clear() override;
};

// Hands a URL to the desktop's handler for its scheme; never runs it.
class QtShell : public zqbase::ShellPort {
 public:
  bool OpenUrl(const std::string& url) override;
};

}  // namespace zqqt
