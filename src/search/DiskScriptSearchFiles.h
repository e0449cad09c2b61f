#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace search {

// The file side of the script search: which files below a folder are SQL scripts, how their
// paths are formed and how their dates are shown.

// folder + name when the folder already ends with the separator, otherwise folder + "/" + name.
QString JoinPath(const QString &folder, const QString &name);

// Appends to files every file below folder whose full path contains ".sql" (case-sensitive,
// anywhere in the path, so "a.sql.bak" and every file of a folder "x.sql" count, "a.SQL" does
// not). Hidden entries are included; each folder is walked as soon as it is met, so the list is
// depth first in the order the file system lists the entries. Symbolic links to folders are not
// followed, which keeps a link cycle from walking forever. A folder that cannot be listed adds
// nothing.
void CollectSqlFiles(const QString &folder, QStringList &files);

// The path of a file below the search folder: the full path without the folder and the
// separator that follows it.
QString RelativeScriptName(const QString &folder, const QString &fullPath);

// The file's last-write time, or an invalid QDateTime when it cannot be read.
QDateTime FileLastWriteTime(const QString &path);

// The file's last-write date in the locale's short date format, or "NULL" when the date cannot
// be read.
QString FileDateText(const QString &path);

} // namespace search
