#pragma once

#include <QString>

namespace installer {

// The text of a freedesktop desktop entry (the shortcut of Linux desktops and menus) that starts
// `executable` in `workingFolder`. Values are escaped so that blanks, quotes, "$", "%" or line
// breaks in a path stay part of that path and cannot change the command.
QString DesktopEntryText(const QString &name, const QString &executable, const QString &workingFolder);

// Saves a desktop entry with the executable bit set (desktops only start trusted, executable
// entries). Creates missing parent folders when asked. Returns false when it cannot be saved.
bool SaveDesktopEntry(const QString &path, const QString &text, bool createFolder);

// Helpers of the format, exposed for their tests.
QString EscapeDesktopString(const QString &value);
QString QuoteExecArgument(const QString &argument);

} // namespace installer
