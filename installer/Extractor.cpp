#include "Extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace installer {
namespace {

bool isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QList<Extractor> SystemExtractors()
{
    return {{QStringLiteral("/usr/bin/unrar"), UnrarKind},
            {QStringLiteral("/usr/bin/7z"), SevenZipKind},
            {QStringLiteral("/usr/bin/7zz"), SevenZipKind}};
}

bool IsSevenZipArchive(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(6) == QByteArray("7z\xBC\xAF\x27\x1C", 6);
}

std::optional<Extractor> FindExtractor(const QString &installerDir, const QList<Extractor> &systemExtractors,
                                       const QString &archivePath)
{
    const bool unrarCanRead = !IsSevenZipArchive(archivePath);
    const QDir dir(installerDir);
    for (const QString &name : {QStringLiteral("unrar"), QStringLiteral("UnRAR")}) {
        const QString path = dir.absoluteFilePath(name);
        if (unrarCanRead && isRunnableFile(path))
            return Extractor{path, UnrarKind};
    }
    for (const Extractor &candidate : systemExtractors) {
        if ((unrarCanRead || candidate.kind != UnrarKind) && isRunnableFile(candidate.path))
            return candidate;
    }
    return std::nullopt;
}

QStringList ListArguments(const Extractor &extractor, const QString &archivePath)
{
    if (extractor.kind == UnrarKind)
        return {QStringLiteral("lb"), archivePath};
    return {QStringLiteral("l"), QStringLiteral("-ba"), archivePath};
}

QStringList UnpackArguments(const Extractor &extractor, const QString &archivePath,
                            const QString &targetFolder)
{
    if (extractor.kind == UnrarKind)
        return {QStringLiteral("x"), QStringLiteral("-o+"), archivePath, targetFolder};
    return {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + targetFolder, archivePath};
}

} // namespace installer
