#pragma once

#include <QString>

namespace app {

// The key with which passwords in the settings and profile files are scrambled. It is a setting
// of the installation: key ScrambleKey of section Security in MorvexInstall.ini beside the
// executable; without it, the default this build was configured with. Reading and writing use
// the same key, so files written with one installation's key read back only with that key.
QString scrambleKey();

QString installationSettingsPath();

} // namespace app
