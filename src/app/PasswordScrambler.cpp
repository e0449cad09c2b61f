#include "app/PasswordScrambler.h"

#include "app/SettingsError.h"
#include "app/Translation.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace app {

namespace {

QByteArray toLocalBytes(const QString &text)
{
    return QStringEncoder(QStringConverter::System)(text);
}

QByteArray xorWithKey(QByteArray bytes, const QString &key)
{
    const QByteArray keyBytes = toLocalBytes(key);
    if (keyBytes.isEmpty())
        throw SettingsError(Translate(QStringLiteral("Ключ шифрования не должен быть пустым")));
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ keyBytes[i % keyBytes.size()]);
    return bytes;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

QString ScramblePassword(const QString &password, const QString &key)
{
    const QByteArray scrambled = xorWithKey(toLocalBytes(password), key);
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString UnscramblePassword(const QString &text, const QString &key)
{
    if (text.trimmed().isEmpty())
        return QString();
    const QByteArray digits = toLocalBytes(text);
    if (digits.size() % 2 != 0)
        throw SettingsError(Translate(QStringLiteral("Некорректная hex-строка")));
    QByteArray bytes(digits.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(digitValue(digits[2 * i]) * 16 + digitValue(digits[2 * i + 1]));
    return QStringDecoder(QStringConverter::System)(xorWithKey(bytes, key));
}

} // namespace app
