#pragma once

#include "app/InterfaceLanguage.h"

#include <QLocale>
#include <QString>

namespace app {

// The language file of the desktop's language: "lang_" + the language code of the locale + ".txt"
// beside the executable (the name matched without regard to case; the "C" locale counts as
// English). Empty when there is no such file: the program then stays in the language it is
// designed in.
QString DesktopLanguageFile(const QLocale &locale = DesktopLocale());

// The language file the program starts in, for every window alike: the saved one
// (Interface/LanguageFile of the settings file) when it names a file that exists, otherwise the
// desktop's. Empty for the design language.
QString StartupLanguageFile(const QLocale &locale = DesktopLocale());

} // namespace app
