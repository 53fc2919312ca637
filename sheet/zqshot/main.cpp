// zqshot: renders the sample sheet (or a long list) to a PNG image and to a
// PDF file, so a person can look at what the sheet engine draws and prints.
//   zqshot [--long ROWS] [--design] [--png FILE] [--pdf FILE]
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "zqengine/cells.h"
#include "zqrender/render.h"
#include "zqrender/sample.h"

namespace {
constexpr char kUsage[] = "usage: zqshot [--long ROWS] [--design] [--png FILE] [--pdf FILE]\n";
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QString png, pdf;
  bool design = false;
  int long_rows = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--png" && has_value) {
      png = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--pdf" && has_value) {
      pdf = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--long" && has_value) {
      long_rows = std::atoi(argv[++i]);
    } else if (arg == "--design") {
      design = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (png.isEmpty() && pdf.isEmpty()) png = QStringLiteral("zqshot.png");
  try {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqengine::TZQSheet sheet;
    if (long_rows > 0) {
      zqrender::BuildLongSheet(sheet, long_rows);
    } else {
      zqrender::BuildSampleSheet(sheet);
    }
    for (const QString& file : {png, pdf}) {
      if (!file.isEmpty()) QDir().mkpath(QFileInfo(file).absolutePath());
    }
    if (!png.isEmpty() && !zqrender::RenderSheet(sheet, design).save(png, "PNG")) {
      std::fprintf(stderr, "zqshot: cannot write %s\n", png.toLocal8Bit().constData());
      return 1;
    }
    if (!pdf.isEmpty()) {
      const int pages = zqrender::PrintToPdf(sheet, pdf);
      std::printf("pages: %d\n", pages);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqshot: %s\n", e.what());
    return 1;
  }
  return 0;
}
