#include "search/DiskFileText.h"

#include "search/DiskFileError.h"
#include "search/DiskScriptSearchFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace search {

QString ReadDiskFileText(const QByteArray &path)
{
    // Opened by its bytes: QFile would encode a decoded name, which is another name when the
    // original is not valid in the locale's encoding.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DiskFileError(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw DiskFileError(QFile::decodeName(path), file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DiskFileError(QFile::decodeName(path), file.errorString());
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
