#include "search/LinkedServerText.h"

#include "app/Translation.h"
#include "db/SqlText.h"

namespace search {

namespace {

const QString backslash = QStringLiteral("\\");
const QString twoBackslashes = QStringLiteral("\\\\");

QString doubled(QString value, QChar quote)
{
    value.replace(backslash, twoBackslashes);
    value.replace(quote, QString(2, quote));
    return value;
}

} // namespace

QString LinkedLikePattern(const QString &pattern)
{
    return QString(pattern).replace(backslash, twoBackslashes);
}

QString MySqlStringLiteral(const QString &value, QChar quote)
{
    return quote + doubled(value, quote) + quote;
}

QString MySqlName(const QString &name)
{
    const QChar tick = QLatin1Char('`');
    return tick + QString(name).replace(tick, QStringLiteral("``")) + tick;
}

QString PostgresStringLiteral(const QString &value)
{
    return QStringLiteral("E'") + doubled(value, QLatin1Char('\'')) + QLatin1Char('\'');
}

namespace {

QString tooLongMessage(const QString &server, qsizetype bytes)
{
    return app::Translate(QStringLiteral("Запрос к связанному серверу")) + QLatin1Char(' ') + server +
           QLatin1Char(' ') +
           app::Translate(QStringLiteral("длиннее 8 КБ, которые принимает OPENQUERY; байт:")) +
           QLatin1Char(' ') + QString::number(bytes);
}

} // namespace

// what() carries the message as UTF-8: the general error display shows it as it is.
RemoteTextTooLongError::RemoteTextTooLongError(const QString &server, qsizetype bytes)
    : std::runtime_error(tooLongMessage(server, bytes).toStdString())
{
}

QString OpenQueryCall(const QString &server, const QString &remoteText)
{
    const qsizetype bytes = remoteText.size() * 2;
    if (bytes > MaxRemoteTextBytes)
        throw RemoteTextTooLongError(server, bytes);
    return QStringLiteral("openquery(") + db::sqlIdentifier(server) + QStringLiteral(", ") +
           db::sqlLiteral(remoteText) + QLatin1Char(')');
}

QString LinkedServerValue(const QString &server)
{
    return db::sqlLiteral(server);
}

} // namespace search
