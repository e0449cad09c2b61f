#include "app/FileVersion.h"

#include <QFile>

#include <algorithm>

namespace app {

namespace {

// Built at run time so that the reader's own code never holds the marker as one piece; otherwise
// any program that contains this reader would seem to carry a version.
QByteArray markerPrefix()
{
    QByteArray prefix(1, '\x01');
    prefix += QByteArrayLiteral("MorvexFileVersion");
    prefix += '\x02';
    return prefix;
}

constexpr qsizetype kMaximumVersionLength = 64;

} // namespace

QByteArray FileVersionMarkerBytes(const QString &version)
{
    return markerPrefix() + version.toLatin1() + '\0';
}

QString ReadFileVersion(const QString &executablePath)
{
    QFile file(executablePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return {};
    const uchar *data = file.map(0, file.size());
    if (!data)
        return {};
    const QByteArrayView content(reinterpret_cast<const char *>(data), file.size());
    const QByteArray prefix = markerPrefix();
    const qsizetype start = content.indexOf(prefix);
    QString version;
    if (start >= 0) {
        const qsizetype from = start + prefix.size();
        const QByteArrayView rest = content.sliced(from, std::min(kMaximumVersionLength, content.size() - from));
        const qsizetype end = rest.indexOf('\0');
        if (end >= 0)
            version = QString::fromLatin1(rest.first(end));
    }
    file.unmap(const_cast<uchar *>(data));
    return version;
}

} // namespace app
