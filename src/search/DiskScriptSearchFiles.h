#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace search {

// The file side of the script search: which files below a folder are SQL scripts and how their
// paths are formed.
//
// The paths of the list are the file system's bytes, kept as they are from the walk to the
// open: a name need not be valid in the locale's encoding (a script saved under a cp1251 name on
// a UTF-8 system), and a name decoded and encoded again is another name that open() does not
// find. Names are decoded only where they are shown, compared with the needle or inserted.

// folder + name when the folder already ends with the separator, otherwise folder + "/" + name.
QString JoinPath(const QString &folder, const QString &name);

// Appends to files every file below folder whose full path contains ".sql" (case-sensitive,
// anywhere in the path, so "a.sql.bak" and every file of a folder "x.sql" count, "a.SQL" does
// not). Hidden entries are included; each folder is walked as soon as it is met, so the list is
// depth first in the order the file system lists the entries. Symbolic links to folders are not
// followed, which keeps a link cycle from walking forever. A folder that cannot be listed adds
// nothing.
// cancelled, when given, is asked before each entry: once it answers true the walk stops there.
void CollectSqlFiles(const QString &folder, QList<QByteArray> &files,
                     const std::function<bool()> &cancelled = {});

// The path of a file below the search folder, decoded for showing: the full path without the
// folder and the separator that follows it.
QString RelativeScriptName(const QString &folder, const QByteArray &fullPath);

} // namespace search
