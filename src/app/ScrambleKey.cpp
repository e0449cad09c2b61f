#include "app/ScrambleKey.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"

#include "BuildInfo.h"

namespace app {

QString installationSettingsPath()
{
    return AppPaths::besideExecutable(QStringLiteral("MorvexInstall.ini"));
}

QString scrambleKey()
{
    const QString configured =
        IniFile(installationSettingsPath()).readString(QStringLiteral("Security"), QStringLiteral("ScrambleKey"));
    return configured.isEmpty() ? QString::fromUtf8(build::kDefaultScrambleKey) : configured;
}

} // namespace app
