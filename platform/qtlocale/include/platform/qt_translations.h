// The programs' own texts are Chinese whatever the machine's locale, so Qt's
// standard dialogs and buttons must speak Chinese too: on Windows the system
// draws them in its own language, here Qt draws them from its translation
// catalogues (Debian's qt6-translations-l10n).
#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's own Chinese translations (qtbase) into `app`, which owns them
// from then on. Returns false, leaving the English texts, when the catalogue
// is not installed.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace platform
