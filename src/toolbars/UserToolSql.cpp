#include "toolbars/UserToolSql.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace toolbars {

namespace {

std::optional<QString> decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> DecodeSqlFileText(const QByteArray &bytes)
{
    struct Mark
    {
        const char *bytes;
        qsizetype size;
        QStringConverter::Encoding encoding;
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    static const Mark marks[] = {
        {"\xEF\xBB\xBF", 3, QStringConverter::Utf8},
        {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE},
        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE},
        {"\xFF\xFE", 2, QStringConverter::Utf16LE},
        {"\xFE\xFF", 2, QStringConverter::Utf16BE},
    };
    for (const Mark &mark : marks) {
        if (bytes.startsWith(QByteArrayView(mark.bytes, mark.size)))
            return decodeStrictly(mark.encoding, QByteArrayView(bytes).sliced(mark.size));
    }
    return decodeStrictly(QStringConverter::Utf8, bytes);
}

UserToolSql ReadUserToolSql(const QString &path)
{
    UserToolSql result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = UserToolSql::Missing;
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.status = UserToolSql::Unreadable;
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.status = UserToolSql::Unreadable;
        return result;
    }
    const std::optional<QString> text = DecodeSqlFileText(bytes);
    if (!text) {
        result.status = UserToolSql::NotText;
        return result;
    }
    result.text = text->trimmed();
    return result;
}

} // namespace toolbars
