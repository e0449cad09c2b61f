#pragma once

#include <QByteArray>
#include <QString>

namespace search {

// The whole text of a script file for the content pane: a byte-order mark chooses UTF-8,
// UTF-16 or UTF-32; without one the file is read in the locale's encoding (UTF-8). path: the file
// system's bytes (DiskScriptSearchFiles.h). Throws DiskFileError when the file cannot be opened or
// read.
QString ReadDiskFileText(const QByteArray &path);

// The full path of a file row: the search folder joined with the row's name, or an empty string
// when the name would lead out of the folder (the rows of the shared result table may come
// from another program).
QString DiskFileRowPath(const QString &folder, const QString &name);

} // namespace search
