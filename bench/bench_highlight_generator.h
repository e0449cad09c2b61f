#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ctime>

namespace bench {

// Wall-clock and CPU time of the calling thread since construction, in milliseconds. The
// machines the benchmarks run on are shared; CPU time is what the work itself costs.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall = now(CLOCK_MONOTONIC);
        m_cpu = now(CLOCK_THREAD_CPUTIME_ID);
    }
    double wallMs() const { return (now(CLOCK_MONOTONIC) - m_wall) * 1e3; }
    double cpuMs() const { return (now(CLOCK_THREAD_CPUTIME_ID) - m_cpu) * 1e3; }

private:
    static double now(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double m_wall = 0;
    double m_cpu = 0;
};

// Best wall and CPU times over several measurements.
struct Best
{
    double wallMs = 1e300;
    double cpuMs = 1e300;
    void take(const Stopwatch &watch)
    {
        wallMs = std::min(wallMs, watch.wallMs());
        cpuMs = std::min(cpuMs, watch.cpuMs());
    }
};

// T-SQL procedures as real databases hold them: header comments, declarations, queries with
// joins, strings (Cyrillic too), line and block comments. Deterministic by seed; the size is
// counted in UTF-8 bytes.
inline QString GenerateTsql(qsizetype targetBytes, quint32 seed = 1)
{
    QRandomGenerator random(seed);
    const QStringList tables = {QStringLiteral("dbo.Orders"),    QStringLiteral("dbo.Customers"),
                                QStringLiteral("sales.Invoice"), QStringLiteral("dbo.[Order Lines]"),
                                QStringLiteral("#work"),         QStringLiteral("dbo.Склад")};
    const QStringList columns = {QStringLiteral("OrderId"),    QStringLiteral("CustomerId"),
                                 QStringLiteral("Amount"),     QStringLiteral("CreatedAt"),
                                 QStringLiteral("Status"),     QStringLiteral("Комментарий"),
                                 QStringLiteral("is_deleted"), QStringLiteral("row_version")};
    const QStringList remarks = {
        QStringLiteral("пересчёт остатков по складу"), QStringLiteral("legacy path, keep"),
        QStringLiteral("TODO: убрать после миграции"), QStringLiteral("see ticket 4711"),
        QStringLiteral("не трогать: используется отчётом")};
    auto pick = [&](const QStringList &list) { return list.at(int(random.bounded(quint32(list.size())))); };

    QString text;
    qsizetype bytes = 0;
    int procedure = 0;
    while (bytes < targetBytes) {
        QString p;
        p += QStringLiteral("/*\n  Процедура: usp_Process%1\n  Автор: отдел отчётности\n  %2\n*/\n")
                 .arg(procedure)
                 .arg(pick(remarks));
        p += QStringLiteral("CREATE PROCEDURE dbo.usp_Process%1\n    @From datetime,\n    @To datetime,\n"
                            "    @Name nvarchar(100) = N'Все'\nAS\nBEGIN\n    SET NOCOUNT ON;\n")
                 .arg(procedure);
        p += QStringLiteral("    DECLARE @total money = 0, @count int = 0; -- %1\n").arg(pick(remarks));
        const int statements = 3 + int(random.bounded(6u));
        for (int s = 0; s < statements; ++s) {
            switch (random.bounded(5u)) {
            case 0:
                p +=
                    QStringLiteral("    SELECT o.%1, c.%2, SUM(o.Amount) AS Total\n    FROM %3 o\n"
                                   "    INNER JOIN %4 c ON c.CustomerId = o.CustomerId\n"
                                   "    WHERE o.CreatedAt BETWEEN @From AND @To AND c.Name LIKE N'%%Иван%%'\n"
                                   "      AND o.is_deleted IS NOT NULL -- %5\n    GROUP BY o.%1, c.%2\n"
                                   "    ORDER BY Total DESC;\n")
                        .arg(pick(columns), pick(columns), pick(tables), pick(tables), pick(remarks));
                break;
            case 1:
                p += QStringLiteral(
                         "    IF @count > 0\n    BEGIN\n        UPDATE %1 SET %2 = '%3', Status = 'done'\n"
                         "        WHERE %4 = @count; /* %5 */\n    END\n    ELSE\n"
                         "        PRINT 'Нет строк для обработки';\n")
                         .arg(pick(tables), pick(columns), pick(remarks), pick(columns), pick(remarks));
                break;
            case 2:
                p += QStringLiteral("    INSERT INTO %1 (%2, %3)\n    VALUES (@count, N'%4');\n"
                                    "    SELECT @count = COUNT(*) FROM %1 WITH (NOLOCK) WHERE %2 IS NULL;\n")
                         .arg(pick(tables), pick(columns), pick(columns), pick(remarks));
                break;
            case 3:
                p += QStringLiteral("    DECLARE cur CURSOR LOCAL FOR SELECT %1 FROM %2;\n    OPEN cur;\n"
                                    "    FETCH NEXT FROM cur INTO @count;\n    WHILE @@FETCH_STATUS = 0\n"
                                    "    BEGIN\n        SET @total = @total + ISNULL(@count, 0); -- %3\n"
                                    "        FETCH NEXT FROM cur INTO @count;\n    END\n    CLOSE cur;\n"
                                    "    DEALLOCATE cur;\n")
                         .arg(pick(columns), pick(tables), pick(remarks));
                break;
            default:
                p += QStringLiteral(
                         "    SELECT ROW_NUMBER() OVER (ORDER BY %1) AS rn, CAST(%2 AS varchar(20)),\n"
                         "           CONVERT(nvarchar(max), %3), DATEDIFF(day, @From, GETDATE())\n"
                         "    FROM %4 LEFT OUTER JOIN %5 ON 1 = 1\n"
                         "    WHERE CHARINDEX('%6', %3) > 0 OR %2 IN (1, 2, 3);\n")
                         .arg(pick(columns), pick(columns), pick(columns), pick(tables), pick(tables),
                              pick(remarks));
                break;
            }
        }
        p += QStringLiteral("    RETURN @count;\nEND\nGO\n\n");
        bytes += p.toUtf8().size();
        text += p;
        ++procedure;
    }
    return text;
}

} // namespace bench
