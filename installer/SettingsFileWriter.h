#pragma once

#include <QString>

namespace installer {

// Sets one key of an INI file the way Morvex reads and writes its settings: sections in square
// brackets, "key=value" lines, section and key names compared without regard to case; UTF-16LE
// after its byte-order mark, else UTF-8. Every other line of the file stays byte for byte as it
// was (a byte-order mark, CR LF line ends, a line in an older 8-bit encoding); a file that does
// not exist is created readable by its owner only, since Morvex keeps the login in the same file.
// The file is replaced atomically. Throws InstallError("Unable to write to <path>...") on failure,
// leaving the old file as it was.
void WriteIniString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace installer
