#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

class QDate;
class QDateTime;

namespace app {

// Tells the windows that the interface language has changed (a language file was loaded), so that
// those already built show their texts, titles and dates in the new language.
class LanguageChanges : public QObject
{
    Q_OBJECT

signals:
    void changed();
};

LanguageChanges &languageChanges();

// The language code of a language file's name: "…/lang_de.txt" -> "de"; empty for no file.
QString LanguageCodeOfFile(const QString &path);

// The desktop's locale: the program's default locale as it was before the interface language
// replaced it (or as someone other than ApplyInterfaceLocale set it since, as tests do to stand
// for a desktop).
QLocale DesktopLocale();

// The locale the interface follows for dates and numbers: the desktop's own locale when it is of
// the interface language (a user of en_GB keeps day-first dates in the English interface), else
// the language's usual locale. An empty code is the design language, Russian.
QLocale InterfaceLocale(const QString &languageCode, const QLocale &desktop = DesktopLocale());

// The one date format of the interface: the locale's short format with a four-digit year and
// two-digit days and months, so that dates in a column line up and never read as another century.
QString InterfaceDateFormat(const QLocale &locale = QLocale());
QString InterfaceDateTimeFormat(const QLocale &locale = QLocale());
QString FormatInterfaceDate(const QDate &date);
// The date, then the time of day unless it is midnight (a value that holds a date only).
QString FormatInterfaceDateTime(const QDateTime &dateTime);

// Makes the locale of the language file the program's default locale (QLocale()), which every
// date shown goes through. Called when a language file is loaded.
void ApplyInterfaceLocale(const QString &languageFile);

} // namespace app
