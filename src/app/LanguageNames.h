#pragma once

#include <QString>

namespace app {

// The caption of a language file in the Language menu: "lang_de.txt" -> "Deutsch"; a code the
// program does not know is shown as it is ("lang_xx.txt" -> "xx").
QString LanguageDisplayName(const QString &fileName);

} // namespace app
