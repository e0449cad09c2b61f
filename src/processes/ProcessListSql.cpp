#include "processes/ProcessListSql.h"

#include <QRegularExpression>

#include <limits>

namespace processes {

QStringList ProcessListQuery()
{
    // sp_who2 reports DiskIO (sys.sysprocesses.physical_io, a bigint) as text: a busy session
    // passes 2^31 reads and writes, and an INT column would fail the whole list.
    return {
        QStringLiteral(" CREATE TABLE #sp_who2 (SPID INT, Status VARCHAR(255),"),
        QStringLiteral("     Login  VARCHAR(255), HostName  VARCHAR(255),  "),
        QStringLiteral("    BlkBy  VARCHAR(255), DBName  VARCHAR(255),  "),
        QStringLiteral("    Command VARCHAR(255), CPUTime INT, "),
        QStringLiteral("     DiskIO BIGINT, LastBatch VARCHAR(255),"),
        QStringLiteral("     ProgramName VARCHAR(255), SPID1 INT, "),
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
