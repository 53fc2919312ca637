/*
 * Drives page output either into a PDF file or to the system default printer through one Qt paged
 * device. A factory picks the target, BeginDoc opens a painter and a canvas over it, NewPage
 * advances, and EndDoc or Abort closes the document. Drawing calls outside that bracket throw
 * EPrinter. The painter and canvas exist only between BeginDoc and Finish.
 */
#include "zqqt/qt_printer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "zqbase/exceptions.h"

namespace zqqt {

namespace {
// The PDF writer wins when both are set; each factory sets only one of them.
QPagedPaintDevice* DeviceOf(QPdfWriter* pdf, QPrinter* printer) {
  if (pdf != nullptr) return pdf;
  return printer;
}
}  // namespace

std::unique_ptr<QtPrinter> QtPrinter::ForPdf(const QString& path, int dpi) {
  std::unique_ptr<QtPrinter> p(new QtPrinter);
  p->pdf_ = std::make_unique<QPdfWriter>(path);
  p->pdf_->setResolution(dpi > 0 ? dpi : 600);
  // Zero margins make the whole A4 sheet paintable, so Metrics reports the full page size.
  p->pdf_->setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  p->pdf_->setCreator(QStringLiteral("clientkit sheet"));
  p->pdf_path_ = path;
  // A PDF target counts as a printer, so Available is true without any system printer.
  p->has_printer_ = true;
  return p;
}

std::unique_ptr<QtPrinter> QtPrinter::ForDefaultPrinter() {
  std::unique_ptr<QtPrinter> p(new QtPrinter);
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  p->has_printer_ = !info.isNull();
  // The printer object is created even without a default printer, so it can still be switched to
  // PDF output, which Available's second branch accepts.
  p->printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (p->has_printer_) p->printer_->setPrinterName(info.printerName());
  return p;
}

QtPrinter::~QtPrinter() {
  // Ends a painter still open, so a document left unfinished is closed on destruction.
  if (painter_ != nullptr) painter_->end();
}

bool QtPrinter::Available() const {
  // Without a system printer the print dialog still offers printing into a
  // PDF file, which the printer then does.
  return has_printer_ || (printer_ != nullptr && printer_->outputFormat() == QPrinter::PdfFormat &&
                          !printer_->outputFileName().isEmpty());
}

int QtPrinter::PrinterCount() const { return Available() ? 1 : 0; }

zqbase::PrinterMetrics QtPrinter::Metrics() const {
  if (!Available()) throw zqbase::EPrinter(std::string(zqbase::messages::kNoDefaultPrinter));
  QPagedPaintDevice* device = DeviceOf(pdf_.get(), printer_.get());
  // Taken from whichever device is active: dots per inch and page size in device pixels.
  return {device->logicalDpiX(), device->logicalDpiY(), device->width(), device->height()};
}

void QtPrinter::RequirePrinting() const {
  if (painter_ == nullptr) throw zqbase::EPrinter(std::string(zqbase::messages::kNotPrinting));
}

void QtPrinter::BeginDoc(const std::string& title) {
  if (!Available()) throw zqbase::EPrinter(std::string(zqbase::messages::kNoDefaultPrinter));
  // A second BeginDoc while a document is open is refused.
  if (painter_ != nullptr) throw zqbase::EPrinter(std::string(zqbase::messages::kPrinting));
  const QString name = QString::fromStdString(title);
  if (pdf_ != nullptr) pdf_->setTitle(name);
  if (printer_ != nullptr) printer_->setDocName(name);
  auto painter = std::make_unique<QPainter>();
  // The painter is stored only after begin succeeds, so a failure leaves the object not printing
  // and BeginDoc can be retried.
  if (!painter->begin(DeviceOf(pdf_.get(), printer_.get()))) {
    throw zqbase::EPrinter("Printing failed: the printer cannot be opened");
  }
  painter_ = std::move(painter);
  canvas_ = std::make_unique<QtCanvas>(*painter_, 0, false);
  // Begin opens the first page, so the count starts at 1.
  pages_ = 1;
}

void QtPrinter::NewPage() {
  RequirePrinting();
  // On failure the painter stays open and the document stays in progress.
  if (!DeviceOf(pdf_.get(), printer_.get())->newPage()) {
    throw zqbase::EPrinter("Printing failed: no new page");
  }
  // A new page starts with a fresh painter state.
  painter_->resetTransform();
  // Clearing transform and clip keeps the new page from being shifted or cut by the previous
  // page's settings.
  canvas_->ResetClip();
  ++pages_;
}

void QtPrinter::Finish() {
  // The canvas goes first because it was built over the painter it holds.
  canvas_.reset();
  if (painter_ != nullptr) painter_->end();
  painter_.reset();
}

void QtPrinter::EndDoc() {
  RequirePrinting();
  Finish();
}

void QtPrinter::Abort() {
  RequirePrinting();
  // For a system printer the job is cancelled before the painter ends.
  if (printer_ != nullptr) printer_->abort();
  Finish();
  // The partial PDF is removed only after its painter has ended.
  if (pdf_ != nullptr) QFile::remove(pdf_path_);
}

zqbase::Canvas& QtPrinter::PageCanvas() {
  // The reference is valid only until EndDoc or Abort.
  RequirePrinting();
  return *canvas_;
}

}  // namespace zqqt
