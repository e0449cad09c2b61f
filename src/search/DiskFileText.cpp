#include "search/DiskFileText.h"

#include "search/DiskFileError.h"
#include "search/DiskScriptSearchFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace search {

QString ReadDiskFileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DiskFileError(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DiskFileError(path, file.errorString());
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

QString DiskFileRowPath(const QString &folder, const QString &name)
{
    if (folder.trimmed().isEmpty() || name.isEmpty())
        return {};
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(JoinPath(root, name));
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) ? path : QString();
}

} // namespace search
