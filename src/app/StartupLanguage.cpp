#include "app/StartupLanguage.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QString DesktopLanguageFile(const QLocale &locale)
{
    const QString code =
        locale.language() == QLocale::C ? QStringLiteral("en") : QLocale::languageToCode(locale.language());
    if (code.isEmpty())
        return {};
    const QString wanted = QStringLiteral("lang_") + code + QStringLiteral(".txt");
    const QDir folder(AppPaths::executableFolder());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return {};
}

QString StartupLanguageFile(const QLocale &locale)
{
    const QString saved = IniFile(AppPaths::settingsFilePath())
                              .readString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"));
    if (!saved.isEmpty() && QFileInfo::exists(saved))
        return saved;
    return DesktopLanguageFile(locale);
}

} // namespace app
