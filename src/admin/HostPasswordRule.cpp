#include "admin/HostPasswordRule.h"

#include "app/IniFile.h"
#include "app/ScrambleKey.h"

namespace admin {

QString HostPasswordCharacters()
{
    const QString characters =
        app::IniFile(app::installationSettingsPath())
            .readString(QStringLiteral("Security"), QStringLiteral("HostPasswordCharacters"));
    return characters.size() == 5 ? characters : QString();
}

} // namespace admin
