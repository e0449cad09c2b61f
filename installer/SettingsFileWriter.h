#pragma once

#include <QString>

namespace installer {

// Sets one key of an INI file the way Morvex reads its settings: sections in square brackets,
// "key=value" lines, section and key names compared without regard to case. Every other line of
// the file stays as it was (including a byte-order mark and CR LF line ends); a file that does not
// exist is created readable by its owner only, since Morvex keeps the login in the same file.
// The file is replaced atomically. Throws InstallError("Unable to write to <path>...") on failure.
void WriteIniString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace installer
