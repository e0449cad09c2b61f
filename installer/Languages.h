#pragma once

#include <QLocale>
#include <QString>

namespace installer {

// The languages the installer knows. The index is the installer's text language: 0 English,
// 1 Russian, 2 German, 3 Spanish, 4 French, 5 Portuguese, 6 Italian.
constexpr int LanguageCount = 7;

QString LanguageDisplayName(int textLanguage);
QString LanguageFileName(int textLanguage);

// "lang_ru.txt" (or "dir/LANG_RU.TXT") -> "Русский"; a file outside the table shows its name part
// without extension ("lang_nl.txt" -> "lang_nl").
QString FileNameToDisplayName(const QString &fileName);
// "Deutsch" (any case) -> "lang_de.txt"; any other display name + ".txt".
QString DisplayNameToFileName(const QString &displayName);
// The installer's own text language for an entry of the language list; 0 for anything else.
int DisplayNameToTextLanguage(const QString &displayName);
// The installer's text language for the language of the user's interface; 0 for anything else.
int TextLanguageForLocale(QLocale::Language language);

// The name part of a path as archive listings write it: the text after the last "/", "\" or ":".
QString NamePart(const QString &path);

} // namespace installer
