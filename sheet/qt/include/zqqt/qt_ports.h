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
class QtClipboard : public zqbase::ClipboardPort {
 public:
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
