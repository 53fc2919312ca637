// menufiletool ("系统文件维护"): converts menu and configuration files between
// their text and binary forms, and loads or writes the menu administration.
//
//   menufiletool                                     the main form
//   menufiletool --text-to-bin --kind menu|config SOURCE TARGET
//   menufiletool --bin-to-text --kind menu|config SOURCE TARGET
//   menufiletool --help
//
// The command-line conversions call what the form's menu items call, with the
// kind's key (settings QN_MENU_KEY / QN_CONFIG_KEY, see qnfiles/filesystem.h).
// Exit status: 0 done, 1 the conversion failed (no target written), 2 usage.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/qt_translations.h"
#include "qnfiles/filesystem.h"
#include "qnframework/context.h"
#include "qnframeworkqt/qt_services.h"
#include "sys_file_man.h"

namespace {

const char kUsage[] =
    "usage: menufiletool [--text-to-bin | --bin-to-text] --kind menu|config SOURCE TARGET\n"
    "       menufiletool   (the main form)\n"
    "       menufiletool --help\n";

int Usage(const char* why) {
  std::fprintf(stderr, "menufiletool: %s\n%s", why, kUsage);
  return 2;
}

int Convert(int argc, char** argv) {
  bool to_binary = false, to_text = false;
  std::string kind;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--text-to-bin") {
      to_binary = true;
    } else if (a == "--bin-to-text") {
      to_text = true;
    } else if (a == "--kind") {
      if (i + 1 >= argc) return Usage("--kind needs menu or config");
      kind = argv[++i];
    } else if (a.starts_with("--")) {
      return Usage(("unknown option " + a).c_str());
    } else {
      files.push_back(a);
    }
  }
  if (to_binary == to_text) return Usage("give one of --text-to-bin and --bin-to-text");
  if (kind != "menu" && kind != "config") return Usage("--kind must be menu or config");
  if (files.size() != 2) return Usage("give a source and a target file");
  std::string key = kind == "menu" ? qn::MenuFileKey() : qn::ConfigFileKey();
  try {
    if (to_binary) {
      qn::TextToBin(files[0], files[1], key);
    } else {
      qn::BinToText(files[0], files[1], key);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "menufiletool: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0) return Convert(argc, argv);
  }
  QApplication app(argc, argv);
  app.setApplicationName("menufiletool");
  platform::InstallQtChineseTranslations(app);
  qn::TFrameworkContext context;
  context.application = &app;
  context.application_title = "系统文件维护";
  context.SetDialogSystem(std::make_shared<qn::QtDialogSystem>());
  context.SetFileDialogs(std::make_shared<qn::QtFileDialogs>());
  qn::SetContext(&context);
  int rc = 0;
  {
    menutool::TfmSysFileMan form;
    context.SetDialogSystem(std::make_shared<qn::QtDialogSystem>(&form));
    context.SetFileDialogs(std::make_shared<qn::QtFileDialogs>(&form));
    form.show();
    rc = app.exec();
    context.SetDialogSystem(nullptr);
    context.SetFileDialogs(nullptr);
  }
  qn::SetContext(nullptr);
  return rc;
}
