#include "db/TdsLogin7.h"

#include <QtEndian>

#include <array>

namespace db::login7 {

namespace {

// The fixed part up to the variable data, as TDS 7.2 and later send it.
constexpr qsizetype FixedSize = 94;
constexpr qsizetype OptionFlags3At = 27;
constexpr quint8 ExtensionFlag = 0x10;
constexpr qsizetype ServerNameAt = 52;
constexpr qsizetype ExtensionAt = 56;
// Every offset of the OffsetLength block (host, user, password, application, server, extension,
// interface library, language, database, SSPI, attached file, new password).
constexpr std::array<qsizetype, 12> OffsetFields = {36, 40, 44, 48, 52, 56, 60, 64, 68, 78, 82, 86};
// SQL Server's limit for a server name (sysname).
constexpr qsizetype MaxServerName = 128;

quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void putU16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void putU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

bool wellFormed(const QByteArray &login)
{
    return login.size() >= FixedSize && u32At(login, 0) == quint32(login.size());
}

} // namespace

std::optional<QString> serverName(const QByteArray &login)
{
    if (!wellFormed(login))
        return std::nullopt;
    const qsizetype at = u16At(login, ServerNameAt);
    const qsizetype bytes = qsizetype(u16At(login, ServerNameAt + 2)) * 2;
    if (at + bytes > login.size())
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(login.constData() + at), bytes / 2);
}

std::optional<QByteArray> withServerName(const QByteArray &login, const QString &name)
{
    if (!wellFormed(login) || name.size() > MaxServerName)
        return std::nullopt;
    const qsizetype at = u16At(login, ServerNameAt);
    const qsizetype oldBytes = qsizetype(u16At(login, ServerNameAt + 2)) * 2;
    if (at < FixedSize || at + oldBytes > login.size())
        return std::nullopt;
    QByteArray newName(name.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        qToLittleEndian(quint16(name[i].unicode()), newName.data() + i * 2);
    const qsizetype delta = newName.size() - oldBytes;

    QByteArray changed = login.left(at) + newName + login.mid(at + oldBytes);
    // The data of every field stored at or after the name moves by the difference.
    for (const qsizetype field : OffsetFields) {
        if (field == ServerNameAt)
            continue;
        const qsizetype offset = u16At(login, field);
        if (offset < at)
            continue;
        const qsizetype moved = offset + delta;
        if (moved < FixedSize || moved > 0xFFFF)
            return std::nullopt;
        putU16(changed, field, quint16(moved));
    }
    putU16(changed, ServerNameAt + 2, quint16(name.size()));
    putU32(changed, 0, quint32(changed.size()));

    // The extension field holds a pointer of its own: where the feature extension block begins.
    if (quint8(login[OptionFlags3At]) & ExtensionFlag) {
        const qsizetype pointerAt = u16At(login, ExtensionAt);
        const qsizetype pointerBytes = u16At(login, ExtensionAt + 2);
        if (pointerBytes >= 4) {
            if (pointerAt + 4 > login.size())
                return std::nullopt;
            const qsizetype block = u32At(login, pointerAt);
            const qsizetype newPointerAt = pointerAt >= at ? pointerAt + delta : pointerAt;
            if (block >= at)
                putU32(changed, newPointerAt, quint32(block + delta));
        }
    }
    return changed;
}

} // namespace db::login7
