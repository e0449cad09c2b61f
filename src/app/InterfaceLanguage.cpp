#include "app/InterfaceLanguage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace app {

LanguageChanges &languageChanges()
{
    static LanguageChanges changes;
    return changes;
}

namespace {

struct AppliedLocale
{
    bool applied = false;
    QLocale desktop;
    QLocale interface;
};

AppliedLocale &appliedLocale()
{
    static AppliedLocale state;
    return state;
}

} // namespace

QLocale DesktopLocale()
{
    const AppliedLocale &state = appliedLocale();
    const QLocale current;
    return state.applied && current == state.interface ? state.desktop : current;
}

QString LanguageCodeOfFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString code = QFileInfo(path).completeBaseName();
    if (code.left(5).compare(QLatin1String("lang_"), Qt::CaseInsensitive) == 0)
        code.remove(0, 5);
    return code.toLower();
}

QLocale InterfaceLocale(const QString &languageCode, const QLocale &desktop)
{
    const QLocale language(languageCode.isEmpty() ? QStringLiteral("ru") : languageCode);
    // A code Qt does not know gives the C locale: the desktop's then serves best.
    if (language.language() == QLocale::C || language.language() == QLocale::AnyLanguage)
        return desktop;
    if (desktop.language() == language.language())
        return desktop;
    return language;
}

QString InterfaceDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    static const QRegularExpression singleDay(QStringLiteral("(?<!d)d(?!d)"));
    static const QRegularExpression singleMonth(QStringLiteral("(?<!M)M(?!M)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    format.replace(singleDay, QStringLiteral("dd"));
    format.replace(singleMonth, QStringLiteral("MM"));
    return format;
}

QString InterfaceDateTimeFormat(const QLocale &locale)
{
    return InterfaceDateFormat(locale) + QStringLiteral(" HH:mm:ss");
}

QString FormatInterfaceDate(const QDate &date)
{
    const QLocale locale;
    return locale.toString(date, InterfaceDateFormat(locale));
}

QString FormatInterfaceDateTime(const QDateTime &dateTime)
{
    const QString date = FormatInterfaceDate(dateTime.date());
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

void ApplyInterfaceLocale(const QString &languageFile)
{
    AppliedLocale &state = appliedLocale();
    state.desktop = DesktopLocale();
    state.interface = InterfaceLocale(LanguageCodeOfFile(languageFile), state.desktop);
    state.applied = true;
    QLocale::setDefault(state.interface);
}

} // namespace app
