#pragma once

#include <QString>

namespace app {

// Translate for a text with blanks around it (" от ", "Сообщение об ошибке: "): language files
// store their keys and values trimmed, so the trimmed text is translated and its surrounding
// blanks are kept. Without a translation the text comes back unchanged.
QString TranslateSpaced(const QString &source);

} // namespace app
