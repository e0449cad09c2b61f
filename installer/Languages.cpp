#include "Languages.h"

#include <array>

namespace installer {
namespace {

struct LanguageRow
{
    QLocale::Language locale;
    const char16_t *displayName;
    const char16_t *fileName;
};

const std::array<LanguageRow, LanguageCount> &languageTable()
{
    static const std::array<LanguageRow, LanguageCount> table{{
        {QLocale::English, u"English", u"lang_en.txt"},
        {QLocale::Russian, u"Русский", u"lang_ru.txt"},
        {QLocale::German, u"Deutsch", u"lang_de.txt"},
        {QLocale::Spanish, u"Espanol", u"lang_es.txt"},
        {QLocale::French, u"Francais", u"lang_fr.txt"},
        {QLocale::Portuguese, u"Portugues", u"lang_pt.txt"},
        {QLocale::Italian, u"Italiano", u"lang_it.txt"},
    }};
    return table;
}

int validLanguage(int textLanguage)
{
    return textLanguage >= 0 && textLanguage < LanguageCount ? textLanguage : 0;
}

} // namespace

QString LanguageDisplayName(int textLanguage)
{
    return QString::fromUtf16(languageTable()[validLanguage(textLanguage)].displayName);
}

QString LanguageFileName(int textLanguage)
{
    return QString::fromUtf16(languageTable()[validLanguage(textLanguage)].fileName);
}

QString NamePart(const QString &path)
{
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(separator));
    return path.mid(cut + 1);
}

QString FileNameToDisplayName(const QString &fileName)
{
    const QString name = NamePart(fileName);
    const QString lower = name.toLower();
    for (int i = 0; i < LanguageCount; ++i) {
        if (lower == LanguageFileName(i))
            return LanguageDisplayName(i);
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString DisplayNameToFileName(const QString &displayName)
{
    for (int i = 0; i < LanguageCount; ++i) {
        if (displayName.compare(LanguageDisplayName(i), Qt::CaseInsensitive) == 0)
            return LanguageFileName(i);
    }
    return displayName + QStringLiteral(".txt");
}

int DisplayNameToTextLanguage(const QString &displayName)
{
    for (int i = 1; i < LanguageCount; ++i) {
        if (displayName.compare(LanguageDisplayName(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

int TextLanguageForLocale(QLocale::Language language)
{
    for (int i = 1; i < LanguageCount; ++i) {
        if (languageTable()[i].locale == language)
            return i;
    }
    return 0;
}

} // namespace installer
