#pragma once

#include <QString>

namespace about {

// Design names of the two help documents; the language file may give each a name of its own.
QString UserManualName();    // "Руководство пользователя к программе.docx"
QString UpdateHistoryName(); // "Обновления программы поиска по БД.docx"

// Full path of a help document beside the executable. Only the file-name part of the translated
// name counts, so a language file cannot point the program at a file elsewhere.
QString HelpDocumentPath(const QString &designName);

} // namespace about
