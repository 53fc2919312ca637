// The narrow ports through which the engine reaches the desktop: printer,
// clipboard, shell and screen. Each has a memory or recording form here for
// tests; the Qt adapter library implements them for real.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zqbase/canvas.h"
#include "zqbase/graphics.h"

namespace zqbase {

// A printer's resolution and printable page, in printer pixels.
struct PrinterMetrics {
  int32_t dpi_x = 0;
  int32_t dpi_y = 0;
  int32_t page_width = 0;
  int32_t page_height = 0;
  bool operator==(const PrinterMetrics&) const = default;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Number of installed printers; 0 means none.
  virtual int PrinterCount() const = 0;
  // The current printer's metrics. Raises EPrinter "There is no default
  // printer currently selected" when there is none.
  virtual PrinterMetrics Metrics() const = 0;
  virtual void BeginDoc(const std::string& title) = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
  virtual bool Printing() const = 0;
  // The canvas of the current page; valid between BeginDoc and EndDoc.
  virtual Canvas& PageCanvas() = 0;
};

// A printer that logs the document calls and keeps one RecordingCanvas per
// page. `metrics` empty: no printer installed.
class RecordingPrinter : public PrinterPort {
 public:
  explicit RecordingPrinter(std::optional<PrinterMetrics> metrics = PrinterMetrics{600, 600, 4676,
                                                                                   6744})
      : metrics_(metrics) {}

  int PrinterCount() const override { return metrics_ ? 1 : 0; }
  PrinterMetrics Metrics() const override;
  void BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Printing() const override { return printing_; }
  Canvas& PageCanvas() override;

  void SetMetrics(std::optional<PrinterMetrics> metrics) { metrics_ = metrics; }
  // "BeginDoc <title>", "NewPage", "EndDoc", "Abort", in order.
  const std::vector<std::string>& Log() const { return log_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const RecordingCanvas& Page(int index) const { return *pages_.at(index); }

 private:
  void RequirePrinting() const;

  std::optional<PrinterMetrics> metrics_;
  bool printing_ = false;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<RecordingCanvas>> pages_;
};

// The clipboard: a set of named formats (MIME type names) put together.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  virtual bool HasFormat(std::string_view format) const = 0;
  virtual std::optional<std::string> GetData(std::string_view format) const = 0;
  // Replaces the clipboard contents by these formats.
  virtual void SetData(const std::vector<std::pair<std::string, std::string>>& formats) = 0;
  virtual void Clear() = 0;
};

// An in-process clipboard.
class MemoryClipboard : public ClipboardPort {
 public:
  bool HasFormat(std::string_view format) const override;
  std::optional<std::string> GetData(std::string_view format) const override;
  void SetData(const std::vector<std::pair<std::string, std::string>>& formats) override;
  void Clear() override { formats_.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> formats_;
};

// The desktop's default action for a link (a URL). Returns whether it was
// handed over.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  virtual bool OpenUrl(const std::string& url) = 0;
};

// Remembers what it was asked to open, for tests.
class RecordingShell : public ShellPort {
 public:
  bool OpenUrl(const std::string& url) override {
    opened_.push_back(url);
    return result_;
  }
  void SetResult(bool result) { result_ = result; }
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  bool result_ = true;
  std::vector<std::string> opened_;
};

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  virtual int32_t PixelsPerInch() const = 0;
};

class FixedScreenInfo : public ScreenInfo {
 public:
  explicit FixedScreenInfo(int32_t ppi = 96) : ppi_(ppi) {}
  int32_t PixelsPerInch() const override { return ppi_; }

 private:
  int32_t ppi_;
};

// The ports the engine uses, set once by the program (the Qt adapters) or a
// test. Until set: no printer, a memory clipboard, a shell that opens
// nothing, a 96 ppi screen.
struct Ports {
  PrinterPort* printer = nullptr;
  ClipboardPort* clipboard = nullptr;
  ShellPort* shell = nullptr;
  ScreenInfo* screen = nullptr;
};
// The current ports; never null members.
Ports& CurrentPorts();
// Installs ports (null members keep the defaults); returns the previous set.
Ports SetPorts(const Ports& ports);

}  // namespace zqbase
