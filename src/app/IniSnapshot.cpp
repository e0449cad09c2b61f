#include "app/IniSnapshot.h"

#include "app/AtomicFile.h"
#include "app/SettingsError.h"

#include <QFile>

namespace app {

IniDocument ReadIniSnapshot(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument::parse(QByteArray());
    return IniDocument::parse(file.readAll());
}

IniDocument ReadIniSnapshotForWriting(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return IniDocument::parse(QByteArray());
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Unable to write to %1").arg(path)); // untranslated: the settings files' wording, as ever
    return IniDocument::parse(file.readAll());
}

void StoreIniSnapshot(const QString &path, const IniDocument &document, FileSecrecy secrecy)
{
    if (!WriteFileAtomically(path, document.serialize(), 0600, secrecy))
        throw SettingsError(QStringLiteral("Unable to write to %1").arg(path)); // untranslated: as above
}

} // namespace app
