#include "zqbase/ports.h"

#include "zqbase/exceptions.h"

namespace zqbase {

PrinterMetrics RecordingPrinter::Metrics() const {
  // Without metrics there is no printer, so queries throw rather than return an empty value.
  if (!metrics_) throw EPrinter(std::string(messages::kNoDefaultPrinter));
  return *metrics_;
}

void RecordingPrinter::RequirePrinting() const {
  if (!printing_) throw EPrinter(std::string(messages::kNotPrinting));
}

// Needs metrics and no document already open, and it creates the first page's canvas itself, so
// PageCanvas works right after this call without a NewPage.
void RecordingPrinter::BeginDoc(const std::string& title) {
  if (!metrics_) throw EPrinter(std::string(messages::kNoDefaultPrinter));
  if (printing_) throw EPrinter(std::string(messages::kPrinting));
  printing_ = true;
  log_.push_back("BeginDoc " + title);
  pages_.push_back(std::make_unique<RecordingCanvas>(metrics_->dpi_y, false));
}

void RecordingPrinter::NewPage() {
  RequirePrinting();
  log_.push_back("NewPage");
  pages_.push_back(std::make_unique<RecordingCanvas>(metrics_->dpi_y, false));
}

void RecordingPrinter::EndDoc() {
  RequirePrinting();
  printing_ = false;
  log_.push_back("EndDoc");
}

void RecordingPrinter::Abort() {
  RequirePrinting();
  printing_ = false;
  log_.push_back("Abort");
}

Canvas& RecordingPrinter::PageCanvas() {
  RequirePrinting();
  // Always the newest page; earlier pages stay in pages_ but are no longer drawn on.
  return *pages_.back();
}

bool MemoryClipboard::HasFormat(std::string_view format) const {
  return formats_.find(format) != formats_.end();
}

std::optional<std::string> MemoryClipboard::GetData(std::string_view format) const {
  auto it = formats_.find(format);
  if (it == formats_.end()) return std::nullopt;
  return it->second;
}

void MemoryClipboard::SetData(const std::vector<std::pair<std::string, std::string>>& formats) {
  // Each call replaces every format at once, and for a repeated name the later entry wins.
  formats_.clear();
  for (const auto& [name, bytes] : formats) formats_[name] = bytes;
}

namespace {

// The defaults until a program installs its own ports.
class NoPrinter : public PrinterPort {
 public:
  int PrinterCount() const override { return 0; }
  // Fail is [[noreturn]], so these value-returning overrides need no return statement.
  PrinterMetrics Metrics() const override { Fail(); }
  void BeginDoc(const std::string&) override { Fail(); }
  void NewPage() override { Fail(); }
  void EndDoc() override { Fail(); }
  void Abort() override { Fail(); }
  bool Printing() const override { return false; }
  Canvas& PageCanvas() override { Fail(); }

 private:
  [[noreturn]] static void Fail() { throw EPrinter(std::string(messages::kNoDefaultPrinter)); }
};

class NoShell : public ShellPort {
 public:
  bool OpenUrl(const std::string&) override { return false; }
};

Ports& Defaults() {
  static NoPrinter printer;
  static MemoryClipboard clipboard;
  static NoShell shell;
  static FixedScreenInfo screen;
  static Ports ports{&printer, &clipboard, &shell, &screen};
  return ports;
}

Ports& Current() {
  // Copied from Defaults() on first use, so SetPorts can change it without touching the fallback
  // set.
  static Ports ports = Defaults();
  return ports;
}

}  // namespace

Ports& CurrentPorts() { return Current(); }

Ports SetPorts(const Ports& ports) {
  Ports previous = Current();
  const Ports& d = Defaults();
  // A null member falls back to its default, and the returned previous set can be passed back in
  // to restore it.
  Current() = Ports{ports.printer ? ports.printer : d.printer,
                    ports.clipboard ? ports.clipboard : d.clipboard,
                    ports.shell ? ports.shell : d.shell, ports.screen ? ports.screen : d.screen};
  return previous;
}

}  // namespace zqbase
