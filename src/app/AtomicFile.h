#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// Replaces the file at path with the bytes: written to a temporary file in the same folder,
// flushed to disk and renamed over the old one, so the file is either the old or the new one,
// never a truncated mix. New files get the given permissions (st_mode bits); an existing file
// keeps its own, except that a file receiving a secret (FileSecrecy::HoldsSecret) loses every
// group and other bit: a settings file left readable by others must not go on being so once it
// holds a password. The temporary file has the final mode before the first byte is written.
// Returns false on any failure, leaving the old file untouched.
//
// Every write is checked by hand: a short write (disk full, file-size limit) is a failure here,
// where QSaveFile has been seen to report success.
enum class FileSecrecy { Plain, HoldsSecret };

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, unsigned newFileMode = 0600,
                         FileSecrecy secrecy = FileSecrecy::Plain);

} // namespace app
