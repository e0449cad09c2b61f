#include "admin/ServerReportsSql.h"

#include "app/Translation.h"
#include "connection/ConnectionString.h"
#include "db/ResultSet.h"
#include "db/SqlText.h"
#include "search/SqlLabel.h"

#include <QHash>

namespace admin {

namespace {

QString alias(const QString &caption)
{
    return db::sqlIdentifier(app::Translate(caption));
}

// A part of the tempdb summary: the trimmed text translated, after one blank.
QString summaryLabel(const QString &text)
{
    return db::sqlLiteral(QLatin1Char(' ') + app::Translate(text.trimmed()));
}

// Per user table of the current database: a1 its rows and pages, a4 the pages of its XML and
// spatial index tables; a2 and a3 name it. Shared by the total and the rows of the size report.
QStringList tableSizeSources()
{
    return {
        QStringLiteral("FROM"),
        QStringLiteral("    (SELECT"),
        QStringLiteral("        ps.[object_id],"),
        QStringLiteral("        SUM(CASE WHEN (ps.index_id < 2) THEN ps.row_count ELSE 0 END) AS [rows],"),
        QStringLiteral("        SUM(ps.reserved_page_count) AS reserved,"),
        QStringLiteral("        SUM(CASE"),
        QStringLiteral(
            "            WHEN (ps.index_id < 2) THEN (ps.in_row_data_page_count + ps.lob_used_page_count + "
            "ps.row_overflow_used_page_count)"),
        QStringLiteral("            ELSE (ps.lob_used_page_count + ps.row_overflow_used_page_count)"),
        QStringLiteral("        END) AS data,"),
        QStringLiteral("        SUM(ps.used_page_count) AS used"),
        QStringLiteral("    FROM sys.dm_db_partition_stats ps"),
        QStringLiteral("    GROUP BY ps.[object_id]) AS a1"),
        QStringLiteral("LEFT OUTER JOIN"),
        QStringLiteral("    (SELECT"),
        QStringLiteral("        it.parent_id,"),
        QStringLiteral("        SUM(ps.reserved_page_count) AS reserved,"),
        QStringLiteral("        SUM(ps.used_page_count) AS used"),
        QStringLiteral("    FROM sys.dm_db_partition_stats ps"),
        QStringLiteral("    INNER JOIN sys.internal_tables it ON (it.[object_id] = ps.[object_id])"),
        QStringLiteral("    WHERE it.internal_type IN (202,204)"),
        QStringLiteral("    GROUP BY it.parent_id) AS a4 ON (a4.parent_id = a1.[object_id])"),
        QStringLiteral("INNER JOIN sys.all_objects a2 ON (a1.[object_id] = a2.[object_id])"),
        QStringLiteral("INNER JOIN sys.schemas a3 ON (a2.[schema_id] = a3.[schema_id])"),
        QStringLiteral("WHERE a2.type <> N'S' and a2.type <> N'IT'"),
    };
}

// The CPU and disk reports: one figure summed per database over the cached plans, each listed
// database's share of the listed total. A server whose plans hold nothing yet sums to 0: the
// share is then NULL, not a division error.
QStringList perDatabaseQuery(const QString &cte, const QString &sum, const QString &field,
                             const QString &percent)
{
    return {
        QStringLiteral("WITH ") + cte,
        QStringLiteral("AS"),
        QStringLiteral("(SELECT F_DB.DatabaseID, DB_Name(F_DB.DatabaseID) AS [DatabaseName],"),
        QStringLiteral("    SUM(qs.") + sum + QStringLiteral(") AS [") + field + QStringLiteral("]"),
        QStringLiteral(" FROM sys.dm_exec_query_stats AS qs"),
        QStringLiteral(" CROSS APPLY (SELECT CONVERT(int, value) AS [DatabaseID]"),
        QStringLiteral("              FROM sys.dm_exec_plan_attributes(qs.plan_handle)"),
        QStringLiteral("              WHERE attribute = N'dbid') AS F_DB"),
        QStringLiteral(" GROUP BY F_DB.DatabaseID)"),
        QStringLiteral("SELECT ROW_NUMBER() OVER(ORDER BY [") + field + QStringLiteral("] DESC) AS [№],"),
        QStringLiteral("    DatabaseName, [") + field + QStringLiteral("],"),
        QStringLiteral("    CAST([") + field + QStringLiteral("] * 1.0 / NULLIF(SUM([") + field +
            QStringLiteral("]) OVER(), 0) * 100.0 AS DECIMAL(5, 2)) AS [") + percent + QStringLiteral("]"),
        QStringLiteral("FROM ") + cte,
        QStringLiteral("WHERE DatabaseID > 4"),
        QStringLiteral("    AND DatabaseID <> 32767"),
        QStringLiteral("ORDER BY 1 OPTION (RECOMPILE);"),
    };
}

} // namespace

QStringList TempdbSummaryQuery()
{
    return {
        QStringLiteral("USE tempdb;"),
        QStringLiteral("SELECT"),
        QStringLiteral("  cast(SUM(user_object_reserved_page_count) AS varchar(10)) + ") +
            summaryLabel(QStringLiteral(" страниц (")) + QStringLiteral(" +"),
        QStringLiteral("  cast(cast(Round((SUM(user_object_reserved_page_count) * 1.0 / 128), 2) as money) "
                       "AS varchar(10)) + ") +
            summaryLabel(QStringLiteral(" Мб) занято объектами пользователей, ")) +
            QStringLiteral(" + char(13) +"),
        QStringLiteral("  cast(SUM(unallocated_extent_page_count) AS varchar(10)) +  ") +
            summaryLabel(QStringLiteral(" страниц (")) + QStringLiteral(" +"),
        QStringLiteral("  cast(cast(Round((SUM(unallocated_extent_page_count) * 1.0 / 128), 2) as money) AS "
                       "varchar(10)) + ") +
            summaryLabel(QStringLiteral(" Мб) свободно, ")) + QStringLiteral(" + char(13) +"),
        summaryLabel(QStringLiteral("Всего занято ")) + QStringLiteral(" + ': ' +"),
        QStringLiteral("  cast(cast(Round(SUM(user_object_reserved_page_count) * 100.00 /"),
        // An empty tempdb (no files reported) sums to 0: no share instead of a division error.
        QStringLiteral(
            "    NULLIF(SUM(unallocated_extent_page_count) + SUM(user_object_reserved_page_count), 0), 2) "
            "as money) AS "
            "varchar(10)) + '%'"),
        QStringLiteral("  AS [Stat]"),
        QStringLiteral("FROM sys.dm_db_file_space_usage;"),
    };
}

QStringList LinkedServersQuery()
{
    QStringList lines = connection::LinkedServerTableLines();
    lines << QStringLiteral("select * from #ls ") << QStringLiteral("drop table #ls");
    return lines;
}

QStringList LastBackupsQuery()
{
    return {
        QStringLiteral("SELECT d.name AS ") + alias(QStringLiteral("База данных")) + QStringLiteral(","),
        QStringLiteral("       MAX(b.backup_finish_date) AS ") +
            alias(QStringLiteral("Дата последнего бэкапа")),
        QStringLiteral("FROM sys.databases d"),
        QStringLiteral("LEFT OUTER JOIN msdb..backupset b ON b.database_name = d.name AND b.[type] = 'D'"),
        QStringLiteral("GROUP BY d.name"),
        QStringLiteral("ORDER BY d.name;"),
    };
}

QStringList AllBackupsQuery()
{
    return {
        QStringLiteral("SELECT d.name AS ") + alias(QStringLiteral("База данных")) + QStringLiteral(","),
        QStringLiteral("       b.backup_finish_date AS ") + alias(QStringLiteral("Дата бэкапа")) +
            QStringLiteral(","),
        QStringLiteral("       bmf.physical_device_name AS ") + alias(QStringLiteral("Место хранения")),
        QStringLiteral("FROM sys.databases d"),
        QStringLiteral("LEFT OUTER JOIN msdb..backupset b ON b.database_name = d.name AND b.[type] = 'D'"),
        QStringLiteral("INNER JOIN msdb.dbo.backupmediafamily bmf ON b.media_set_id = bmf.media_set_id"),
        QStringLiteral("ORDER BY d.name, backup_finish_date DESC;"),
    };
}

QStringList CpuByDatabaseQuery()
{
    return perDatabaseQuery(QStringLiteral("DB_CPU_Stats"), QStringLiteral("total_worker_time"),
                            QStringLiteral("CPU_Time_Ms"), QStringLiteral("CPUPercent"));
}

QStringList DiskReadsByDatabaseQuery()
{
    return perDatabaseQuery(QStringLiteral("DB_Disk_Reads_Stats"), QStringLiteral("total_physical_reads"),
                            QStringLiteral("physical_reads"), QStringLiteral("Physical_Reads_Percent"));
}

// The databases by name, then the total and the free space. A UNION alone leaves the order to
// the server's plan, which sorts the totals in among the names; the kind of each row orders them.
QStringList DatabaseSizesQuery()
{
    return {
        QStringLiteral("with fs as"),
        QStringLiteral("("),
        QStringLiteral("    select database_id, type, cast(size * 8.0 / 1024 as int) size"),
        QStringLiteral("    from sys.master_files"),
        QStringLiteral(")"),
        QStringLiteral("select"),
        QStringLiteral("    r.name ") + alias(QStringLiteral("База данных")) + QStringLiteral(","),
        QStringLiteral("    r.data_mb ") + alias(QStringLiteral("Объём данных, Мб")) + QStringLiteral(","),
        QStringLiteral("    r.log_mb ") + alias(QStringLiteral("Объём лога, Мб")) + QStringLiteral(","),
        QStringLiteral("    r.all_mb ") + alias(QStringLiteral("Всего, Мб")),
        QStringLiteral("from"),
        QStringLiteral("("),
        QStringLiteral("    select"),
        QStringLiteral("        0 kind,"),
        QStringLiteral("        name,"),
        QStringLiteral(
            "        (select sum(size) from fs where type = 0 and fs.database_id = db.database_id) data_mb,"),
        QStringLiteral(
            "        (select sum(size) from fs where type = 1 and fs.database_id = db.database_id) log_mb,"),
        QStringLiteral("        (select sum(size) from fs where fs.database_id = db.database_id) all_mb"),
        QStringLiteral("    from sys.databases db"),
        QStringLiteral("    union all"),
        QStringLiteral("    select"),
        QStringLiteral("        1,"),
        QStringLiteral("        ") + search::SqlLabel(QStringLiteral("Итого:")) + QStringLiteral(","),
        QStringLiteral("        (select sum(size) from fs where type = 0),"),
        QStringLiteral("        (select sum(size) from fs where type = 1),"),
        QStringLiteral("        (select sum(size) from fs)"),
        QStringLiteral("    union all"),
        QStringLiteral("    select"),
        QStringLiteral("        2,"),
        QStringLiteral("        ") + search::SqlLabel(QStringLiteral("Свободно:")) + QStringLiteral(","),
        QStringLiteral("        null,"),
        QStringLiteral("        null,"),
        QStringLiteral("        cast(SUM(unallocated_extent_page_count) * 1.0 / 128 as int)"),
        QStringLiteral("    from sys.dm_db_file_space_usage"),
        QStringLiteral(") r"),
        QStringLiteral("order by r.kind, r.name;"),
    };
}

bool DatabaseSizesShown(const db::ResultSet &rows)
{
    // The data and log columns: NULL on the free-space row, a number on the others once any file
    // is seen.
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (int column = 1; column < rows.columnCount() && column < 3; ++column) {
            if (!rows.isNull(row, column))
                return true;
        }
    }
    return false;
}

QStringList DatabaseFilesQuery(const QString &database)
{
    // Catalog columns in their real case (a case-sensitive database would refuse "File_id"); the
    // titles keep their designed spelling through aliases.
    return {
        QStringLiteral("use ") + db::sqlIdentifier(database) +
            QStringLiteral("SELECT  DB_NAME() AS DB_Name ,"),
        QStringLiteral("        file_id AS File_id ,"),
        QStringLiteral("        type_desc AS Type_desc ,"),
        QStringLiteral("        name AS Name ,"),
        QStringLiteral("        LEFT(physical_name, 1) AS Drive ,"),
        QStringLiteral("        physical_name AS Physical_Name ,"),
        QStringLiteral("        RIGHT(physical_name, 3) AS Ext ,"),
        QStringLiteral("        size AS Size ,"),
        QStringLiteral("        growth AS Growth"),
        QStringLiteral("FROM    sys.database_files"),
        QStringLiteral("ORDER BY file_id; "),
    };
}

QStringList TableSizesQuery(const QString &database)
{
    const QStringList sources = tableSizeSources();
    QStringList lines{
        QStringLiteral("use ") + db::sqlIdentifier(database),
        QStringLiteral("declare @sumdata bigint = (select"),
        QStringLiteral("    sum(a1.data * 8) AS [data]"),
    };
    lines += sources;
    lines.last() += QStringLiteral(")");
    lines += QString();
    lines += {
        QStringLiteral("SELECT"),
        QStringLiteral("    a3.name AS ") + alias(QStringLiteral("Схема")) + QStringLiteral(","),
        QStringLiteral("    a2.name AS ") + alias(QStringLiteral("Таблица")) + QStringLiteral(","),
        QStringLiteral("    a1.rows AS ") + alias(QStringLiteral("К-во строк")) + QStringLiteral(","),
        QStringLiteral(
            "    cast(((a1.reserved + ISNULL(a4.reserved,0)) * 800) / 1024 / 1024 as int) * 0.01 AS ") +
            alias(QStringLiteral("Зарезервированно, Gb")) + QStringLiteral(","),
        QStringLiteral("    cast(a1.data * 800 / 1024 / 1024 as int) * 0.01 AS ") +
            alias(QStringLiteral("Данные, Gb")) + QStringLiteral(","),
        QStringLiteral("    cast((CASE WHEN (a1.used + ISNULL(a4.used,0)) > a1.data THEN (a1.used + "
                       "ISNULL(a4.used,0)) - "
                       "a1.data ELSE 0 END) * 8000 / 1024 / 1024 as int) * 0.001 AS ") +
            alias(QStringLiteral("Размер индекса, Gb")) + QStringLiteral(","),
        QStringLiteral(
            "    cast((CASE WHEN (a1.reserved + ISNULL(a4.reserved,0)) > a1.used THEN (a1.reserved + "
            "ISNULL(a4.reserved,0)) - a1.used ELSE 0 END) * 8000 / 1024 / 1024 as int) * 0.001 AS ") +
            alias(QStringLiteral("Не используется, Gb")) + QStringLiteral(","),
        // All tables empty: the total is 0 and the share NULL rather than a division error.
        QStringLiteral("    cast(a1.data * 8000 / NULLIF(@sumdata, 0) as int) * 0.001 AS ") +
            alias(QStringLiteral("Данные, %")),
    };
    lines += sources;
    lines += QStringLiteral("ORDER BY ") + alias(QStringLiteral("Зарезервированно, Gb")) +
             QStringLiteral(" DESC;");
    return lines;
}

QStringList TableActivityQuery()
{
    // The name is a sysname bound as Unicode: a varchar(40) would cut longer names and turn
    // letters outside the server's code page into "?".
    return {
        QStringLiteral("declare @dbname nvarchar(128) = :db"),
        QStringLiteral("declare @p int = :p"),
        QStringLiteral("declare @dayf datetime = dateadd(dd, -@p, getdate())"),
        QStringLiteral("declare @dayt datetime = getdate()"),
        QStringLiteral("select"),
        QStringLiteral("  a.name ") + alias(QStringLiteral("Таблица")) + QStringLiteral(","),
        QStringLiteral("  sum(ius.user_scans + ius.user_seeks + ius.user_lookups) as ") +
            alias(QStringLiteral("К-во операций чтения")) + QStringLiteral(","),
        QStringLiteral("  sum(ius.user_updates) as ") + alias(QStringLiteral("К-во операций записи")) +
            QStringLiteral(","),
        QStringLiteral("  max(b.last_read) as ") + alias(QStringLiteral("Дата и время последнего чтения")) +
            QStringLiteral(","),
        QStringLiteral("  max(ius.last_user_update) as ") +
            alias(QStringLiteral("Дата и время последней записи")),
        QStringLiteral("from"),
        QStringLiteral("  sys.dm_db_index_usage_stats ius cross apply"),
        QStringLiteral("  (select quotename(object_schema_name(ius.object_id, ius.database_id)) + N'.' + "
                       "quotename(object_name(ius.object_id, ius.database_id))) a(name) cross apply"),
        QStringLiteral("  (select max(t.v) from (values (ius.last_user_seek), (ius.last_user_scan), "
                       "(ius.last_user_lookup)) t(v)) as b(last_read)"),
        QStringLiteral("where"),
        QStringLiteral("  ius.database_id = db_id(@dbname)"),
        QStringLiteral(
            "  and (ius.last_user_update between @dayf and @dayt or b.last_read between @dayf and @dayt)"),
        QStringLiteral("group by"),
        QStringLiteral("  a.name;"),
    };
}

int ActivityPeriodDays(const QString &itemName)
{
    static const QHash<QString, int> days{{QStringLiteral("N74"), 1},
                                          {QStringLiteral("N75"), 2},
                                          {QStringLiteral("N76"), 7},
                                          {QStringLiteral("N77"), 30},
                                          {QStringLiteral("N78"), 365}};
    return days.value(itemName);
}

} // namespace admin
