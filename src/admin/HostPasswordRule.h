#pragma once

#include <QString>

namespace admin {

// The prefix and the four marker characters of the host application's password rule: key
// HostPasswordCharacters of section Security in MorvexInstall.ini beside the executable, like the
// scramble key. Empty unless the key holds exactly five characters.
QString HostPasswordCharacters();

} // namespace admin
