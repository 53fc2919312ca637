/*
 * Loads Qt's qtbase catalogue for Chinese (China) from Qt's translations folder and installs it.
 * The translator is parented to `app`, so it lives as long as the application.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool InstallQtChineseTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  if (!translator->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !app.installTranslator(translator)) {
    // A translator that failed to load or install is still parented to app, so it is freed here.
    delete translator;
    return false;
  }
  return true;
}

}  // namespace platform
