#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace app {

// Source text (the Russian text as designed) -> translated text, from the language file loaded
// last. Keys compare exactly.
using TranslationDictionary = QHash<QString, QString>;

// A translation function handed to components that must not depend on the dictionary itself.
using TTranslateFunc = std::function<QString(const QString &)>;

// The dictionary itself, for the GUI thread while no other thread translates (tests set entries
// through it). Translate may be called from any thread; LoadLanguageFile replaces the dictionary
// under a lock that Translate takes too.
TranslationDictionary &translationDictionary();

// The translation of the source text, or the text itself when the language file has none. A text
// with blanks around it is translated by its trimmed form, keeping the blanks (keys are trimmed).
// An entry with an empty translation yields the empty string.
QString Translate(const QString &source);

// Replaces the dictionary with the entries of the file; a missing file leaves it empty.
void LoadLanguageFile(const QString &path);

// The entries of a language file's text, by the line rules of the language files.
TranslationDictionary ParseLanguageText(const QString &text);

// Decodes a text file: a UTF-8 or UTF-16LE byte-order mark chooses its encoding, anything else
// is read in the locale's encoding. The mark is not part of the text.
QString DecodeTextFile(const QByteArray &bytes);

} // namespace app
