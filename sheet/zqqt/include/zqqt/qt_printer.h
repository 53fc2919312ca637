// The printer port on Qt: a real printer (QPrinter) or a PDF file
// (QPdfWriter). Each document is painted through a QtCanvas at the device's
// resolution; the page is the printable area in device pixels.
#pragma once

#include <QPainter>
#include <QString>
#include <memory>

#include "zqbase/ports.h"
#include "zqqt/qt_canvas.h"

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace zqqt {

class QtPrinter : public zqbase::PrinterPort {
 public:
  // Prints into a PDF file at `dpi` dots per inch on A4 paper without margins.
  static std::unique_ptr<QtPrinter> ForPdf(const QString& path, int dpi = 600);
  // Prints on the system's default printer; PrinterCount is 0 when there is
  // none (and Metrics, BeginDoc raise "There is no default printer currently
  // selected") until the printer is set to print into a PDF file.
  static std::unique_ptr<QtPrinter> ForDefaultPrinter();
  ~QtPrinter() override;

  int PrinterCount() const override;
  zqbase::PrinterMetrics Metrics() const override;
  // Raises EPrinter when the device cannot be opened for painting.
  void BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Printing() const override { return painter_ != nullptr; }
  zqbase::Canvas& PageCanvas() override;

  // The number of pages of the current or last document.
  int PagesPrinted() const { return pages_; }
  // The system printer printed on, for the print and page-setup dialogs to
  // set up; null for a PDF file.
  QPrinter* Device() const { return printer_.get(); }

 private:
  QtPrinter() = default;
  bool Available() const;
  void RequirePrinting() const;
  void Finish();

  std::unique_ptr<QPdfWriter> pdf_;
  std::unique_ptr<QPrinter> printer_;
  bool has_printer_ = false;
  QString pdf_path_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QtCanvas> canvas_;
  int pages_ = 0;
};

}  // namespace zqqt
