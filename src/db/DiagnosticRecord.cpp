#include "db/DiagnosticRecord.h"

#include "db/DatabaseError.h"

#include <QRegularExpression>

namespace db {

bool isInformational(const DiagnosticRecord &record)
{
    return record.sqlState.startsWith(QLatin1String("01"));
}

bool isConnectionFailure(const DiagnosticRecord &record)
{
    if (!record.sqlState.startsWith(QLatin1String("08")))
        return false;
    return !(record.sqlState == QLatin1String("08004") && record.nativeError != 0);
}

DiagnosticRecord normalizedDriverRecord(const DiagnosticRecord &record)
{
    // FreeTDS's own numbers: 20004 read failed, 20006 write failed, 20017 unexpected EOF
    DiagnosticRecord normalized = record;
    if (isInformational(record) &&
        (record.nativeError == 20004 || record.nativeError == 20006 || record.nativeError == 20017))
        normalized.sqlState = QStringLiteral("08S01");
    return normalized;
}

QString stripDriverPrefixes(const QString &message)
{
    // vendor tags in brackets at the very start: [unixODBC][Driver Manager], [FreeTDS][SQL Server];
    // an object name such as "[dbo].[t]" stays
    static const QRegularExpression tag(
        QStringLiteral(
            "^\\[(unixODBC|FreeTDS|SQL Server|Driver Manager|Microsoft|[^\\]]*(ODBC|Driver)[^\\]]*)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = message;
    for (;;) {
        const QRegularExpressionMatch match = tag.match(text);
        if (!match.hasMatch())
            break;
        text.remove(0, match.capturedLength());
    }
    return text.trimmed();
}

std::unique_ptr<DatabaseError> makeDatabaseError(const QList<DiagnosticRecord> &records)
{
    const DiagnosticRecord *first = nullptr;
    QStringList messages;
    bool connection = false;
    bool cancelled = false;
    bool timeout = false;
    for (const DiagnosticRecord &record : records) {
        if (isInformational(record))
            continue;
        if (!first)
            first = &record;
        const QString text = stripDriverPrefixes(record.message);
        if (!text.isEmpty() && (messages.isEmpty() || messages.constLast() != text))
            messages.append(text);
        connection = connection || isConnectionFailure(record);
        cancelled = cancelled || record.sqlState == QLatin1String("HY008");
        timeout =
            timeout || record.sqlState == QLatin1String("HYT00") || record.sqlState == QLatin1String("HYT01");
    }
    if (!first)
        return nullptr;
    const QString message = messages.join(QLatin1Char('\n'));
    if (connection)
        return std::make_unique<ConnectionError>(message, first->sqlState, first->nativeError);
    // a time-out cancels the statement, so the driver reports HY008 after HYT00
    if (timeout)
        return std::make_unique<TimeoutError>(message, first->sqlState, first->nativeError);
    if (cancelled)
        return std::make_unique<CancelledError>(message, first->sqlState, first->nativeError);
    return std::make_unique<DatabaseError>(message, first->sqlState, first->nativeError);
}

} // namespace db
