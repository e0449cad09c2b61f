#include "processes/ProcessListSql.h"

#include <QRegularExpression>

#include <limits>

namespace processes {

QStringList ProcessListQuery()
{
    // sp_who2 reports DiskIO (sys.sysprocesses.physical_io, a bigint) as text: a busy session
    // passes 2^31 reads and writes, and an INT column would fail the whole list.
    // A list cancelled (Esc, a time-out) between CREATE and DROP leaves the table in the session:
    // it is dropped first, or every later list would fail until a reconnect. The text columns
    // are nvarchar, as sp_who2 returns them: logins, hosts, databases and programs may hold
    // letters outside the server's code page.
    return {
        QStringLiteral("if object_id('tempdb..#sp_who2') is not null drop table #sp_who2"),
        QStringLiteral(" CREATE TABLE #sp_who2 (SPID INT, Status NVARCHAR(255),"),
        QStringLiteral("     Login  NVARCHAR(255), HostName  NVARCHAR(255),  "),
        QStringLiteral("    BlkBy  NVARCHAR(255), DBName  NVARCHAR(255),  "),
        QStringLiteral("    Command NVARCHAR(255), CPUTime INT, "),
        QStringLiteral("     DiskIO BIGINT, LastBatch NVARCHAR(255),"),
        QStringLiteral("     ProgramName NVARCHAR(255), SPID1 INT, "),
        QStringLiteral("     REQUESTID INT); "),
        QStringLiteral("INSERT INTO #sp_who2 "),
        QStringLiteral("EXEC sp_who2 "),
        QStringLiteral("SELECT      *   "),
        QStringLiteral("FROM        #sp_who2     "),
        QStringLiteral("ORDER BY    Status desc;   "),
        QStringLiteral("DROP TABLE #sp_who2;  "),
    };
}

QList<std::pair<int, int>> ProcessListWidths()
{
    return {{0, 30}, {1, 100}, {2, 100}, {3, 100}, {4, 30}, {5, 100}, {6, 200}, {9, 100}};
}

std::optional<int> ProcessSpid(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    qint64 number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toLongLong();
        break;
    case QMetaType::QString: {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
        const QString text = value.toString();
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        number = text.toLongLong();
        break;
    }
    default:
        return std::nullopt;
    }
    if (number <= 0 || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

QString KillStatement(int spid)
{
    return QStringLiteral("kill ") + QString::number(spid);
}

} // namespace processes
