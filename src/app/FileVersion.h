#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// The build embeds the program's version in each executable as a marker: the byte 0x01,
// "MorvexFileVersion", the byte 0x02, the version text and a zero byte (see FileVersionMarker.h).
// ReadFileVersion finds the first marker in a file and returns its version text; it is empty for a
// file without a marker or one that cannot be read.
QString ReadFileVersion(const QString &executablePath);

// The marker's bytes for a version text (used by tests to build such a file).
QByteArray FileVersionMarkerBytes(const QString &version);

} // namespace app
