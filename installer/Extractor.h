#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace installer {

// The kinds of extractor, which decide the command lines.
inline const QString UnrarKind = QStringLiteral("unrar");
inline const QString SevenZipKind = QStringLiteral("7z");

struct Extractor
{
    QString path; // full path of the program
    QString kind; // UnrarKind or SevenZipKind
};

// The system's extractors, in the order they are tried after the ones beside the installer.
QList<Extractor> SystemExtractors();

// The first extractor that exists, without consulting any search path: "unrar" or "UnRAR" in the
// installer's folder, then the system ones in their order. An archive that is in fact a 7-Zip
// archive (the packaged Pelgrin.rar is one, as no free tool writes RAR) is passed over by the unrar
// kind, which cannot read it: there the first 7-Zip wins.
std::optional<Extractor> FindExtractor(const QString &installerDir, const QList<Extractor> &systemExtractors,
                                       const QString &archivePath);

// Whether the file starts with the signature of a 7-Zip archive.
bool IsSevenZipArchive(const QString &path);

// Arguments after the program path. Each path is one argument of its own, so blanks, quotes or a
// leading "-" in a path cannot change the command.
QStringList ListArguments(const Extractor &extractor, const QString &archivePath);
QStringList UnpackArguments(const Extractor &extractor, const QString &archivePath,
                            const QString &targetFolder);

} // namespace installer
