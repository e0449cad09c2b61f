#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// Replaces the file at path with the bytes: written to a temporary file in the same folder,
// flushed to disk and renamed over the old one, so the file is either the old or the new one,
// never a truncated mix. New files get the given permissions (st_mode bits); an existing file
// keeps its own. Returns false on any failure, leaving the old file untouched.
//
// Every write is checked by hand: a short write (disk full, file-size limit) is a failure here,
// where QSaveFile has been seen to report success.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, unsigned newFileMode = 0600);

} // namespace app
