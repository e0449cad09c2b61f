#include "admin/IndexMaintenanceSql.h"

#include "app/Translation.h"
#include "db/SqlText.h"
#include "search/SqlLabel.h"

namespace admin {

namespace {

QString alias(const QString &caption)
{
    return db::sqlIdentifier(app::Translate(caption));
}

} // namespace

QStringList IndexAnalysisQuery(const QString &database)
{
    // The scan mode NULL is the server's default, LIMITED: the leaf level of indexes is not read.
    return {
        QStringLiteral("USE ") + db::sqlIdentifier(database),
        QStringLiteral("SELECT"),
        QStringLiteral("  T3.name ") + alias(QStringLiteral("База данных")) + QStringLiteral(","),
        QStringLiteral("  object_name(T1.object_id) AS ") + alias(QStringLiteral("Таблица")) +
            QStringLiteral(","),
        QStringLiteral("  T2.name ") + alias(QStringLiteral("Индекс")) + QStringLiteral(","),
        QStringLiteral("  case index_type_desc"),
        QStringLiteral("    when 'HEAP' then ") + search::SqlLabel(QStringLiteral("Куча")),
        QStringLiteral("    when 'CLUSTERED INDEX' then ") +
            search::SqlLabel(QStringLiteral("Кластеризованный индекс")),
        QStringLiteral("    when 'NONCLUSTERED INDEX' then ") +
            search::SqlLabel(QStringLiteral("Некластеризованный индекс")),
        QStringLiteral("  end ") + alias(QStringLiteral("Тип")) + QStringLiteral(","),
        QStringLiteral("  alloc_unit_type_desc ") + alias(QStringLiteral("Тип размещения")) +
            QStringLiteral(","),
        QStringLiteral("  Cast(avg_fragmentation_in_percent * 100 as int) * 0.01 ") +
            alias(QStringLiteral("Ср.фрагментация, %")) + QStringLiteral(","),
        QStringLiteral("  fragment_count ") + alias(QStringLiteral("Фрагментов")) + QStringLiteral(","),
        // Hundredths of a page of a large index pass 2^31: an int would fail the whole report.
        QStringLiteral("  cast(avg_fragment_size_in_pages * 100 as bigint) * 0.01 ") +
            alias(QStringLiteral("Ср.размер фрагм.,стр.")) + QStringLiteral(","),
        QStringLiteral("  page_count ") + alias(QStringLiteral("Страниц")),
        QStringLiteral("FROM sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, NULL, NULL) T1"),
        QStringLiteral(
            "LEFT JOIN sys.indexes AS T2 ON T1.object_id = T2.object_id AND T1.index_id = T2.index_id"),
        QStringLiteral("LEFT JOIN sys.databases AS T3 ON T3.database_id = T1.database_id"),
        QStringLiteral("WHERE avg_fragmentation_in_percent > 0"),
        QStringLiteral("ORDER BY avg_fragmentation_in_percent DESC"),
    };
}

QStringList IndexOptimizationQuery(const QString &database)
{
    // The lines of the query travel joined by CR LF, so the string literal that spans three lines
    // gives every statement a line of its own, preceded by a tab, and a line holding a tab after it.
    // Names go through QUOTENAME: a "]" in an index or table name must be doubled for the script
    // to parse. Both switches stay 0: the scan is LIMITED and ONLINE is never written.
    return {
        QStringLiteral("USE ") + db::sqlIdentifier(database) +
            QStringLiteral(" DECLARE @IsDetailedScan BIT = 0, @IsOnline BIT = 0"),
        QStringLiteral("DECLARE @SQL NVARCHAR(MAX)"),
        QStringLiteral("SELECT @SQL = ("),
        QStringLiteral("    SELECT N'"),
        QStringLiteral(
            "\tALTER INDEX ' + QUOTENAME(i.name) + N' ON ' + QUOTENAME(SCHEMA_NAME(o.[schema_id])) + N'.' "
            "+ QUOTENAME(o.name) + N' ' +"),
        // REORGANIZE takes page locks: an index with ALLOW_PAGE_LOCKS = OFF refuses it (error
        // 2552), so such an index is rebuilt whatever its fragmentation.
        QStringLiteral("        CASE WHEN s.avg_fragmentation_in_percent > 30 OR i.allow_page_locks = 0"),
        QStringLiteral("            THEN N'REBUILD WITH (SORT_IN_TEMPDB = ON'"),
        QStringLiteral("                + CASE WHEN SERVERPROPERTY('EditionID') IN (1804890536, -2117995310) "
                       "AND @IsOnline = 1"),
        QStringLiteral("                    THEN N', ONLINE = ON'"),
        QStringLiteral("                    ELSE N''"),
        QStringLiteral("                  END + N')'"),
        QStringLiteral("            ELSE N'REORGANIZE'"),
        QStringLiteral("        END + N';"),
        QStringLiteral("\t'"),
        QStringLiteral("    FROM ("),
        QStringLiteral("        SELECT s.[object_id], s.index_id, avg_fragmentation_in_percent = "
                       "MAX(s.avg_fragmentation_in_percent)"),
        QStringLiteral("        FROM sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, NULL,"),
        QStringLiteral("            CASE WHEN @IsDetailedScan = 1 THEN 'DETAILED' ELSE 'LIMITED' END) s"),
        QStringLiteral("        WHERE s.page_count > 128"),
        QStringLiteral("            AND s.index_id > 0"),
        QStringLiteral("            AND s.avg_fragmentation_in_percent > 5"),
        QStringLiteral("        GROUP BY s.[object_id], s.index_id"),
        QStringLiteral("    ) s"),
        QStringLiteral("    JOIN sys.indexes i ON s.[object_id] = i.[object_id] AND s.index_id = i.index_id"),
        QStringLiteral("    JOIN sys.objects o ON o.[object_id] = s.[object_id]"),
        QStringLiteral("    FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)')"),
        QStringLiteral("select @SQL sql"),
    };
}

QStringList MissingIndexQuery(const QString &database)
{
    // The equality columns, then (after a comma when both exist) the inequality ones.
    const QString both = QStringLiteral("CASE WHEN ddmid.equality_columns IS NOT NULL AND "
                                        "ddmid.inequality_columns IS NOT NULL THEN N',' ELSE N'' END");
    const QString keyText = QStringLiteral("ISNULL(ddmid.equality_columns, N'') + ") + both;
    // The proposed name IX_<table>_missing_<handle> is bracketed with "]" doubled (a table name
    // may hold blanks or brackets); the table part is cut so that the name fits in a sysname.
    // QUOTENAME is no help here: it returns NULL for input over 128 characters.
    const QString suffix = QStringLiteral("N'_missing_' + CAST(ddmid.index_handle AS VARCHAR(20))");
    return {
        QStringLiteral("use ") + db::sqlIdentifier(database) + QStringLiteral("SELECT"),
        QStringLiteral("    DB_NAME() AS DBName,"),
        QStringLiteral("    t.name AS Affected_table,"),
        QStringLiteral("    LEN(") + keyText + QStringLiteral(")"),
        QStringLiteral("        - LEN(REPLACE(") + keyText + QStringLiteral(", N',', N'')) + 1 AS K,"),
        QStringLiteral("    COALESCE(ddmid.equality_columns, N'') + ") + both +
            QStringLiteral(" + COALESCE(ddmid.inequality_columns, N'') AS Keys,"),
        QStringLiteral("    COALESCE(ddmid.included_columns, N'') AS [include],"),
        QStringLiteral("    N'Create NonClustered Index [' + REPLACE(N'IX_' + LEFT(t.name, 125 - LEN(") +
            suffix + QStringLiteral(")) + ") + suffix + QStringLiteral(", N']', N']]') + N']'"),
        QStringLiteral("        + N' On ' + ddmid.[statement] COLLATE database_default"),
        QStringLiteral("        + N' (' + ISNULL(ddmid.equality_columns, N'') + ") + both +
            QStringLiteral(" + ISNULL(ddmid.inequality_columns, N'') + N')'"),
        QStringLiteral("        + CASE WHEN ddmid.included_columns IS NOT NULL THEN N' Include (' + "
                       "ddmid.included_columns + N');' "
                       "ELSE N';' END AS sql_statement,"),
        QStringLiteral("    ddmigs.user_seeks,"),
        QStringLiteral("    ddmigs.user_scans,"),
        QStringLiteral("    CAST((ddmigs.user_seeks + ddmigs.user_scans) * ddmigs.avg_user_impact AS BIGINT) "
                       "AS est_impact,"),
        QStringLiteral("    ddmigs.avg_user_impact,"),
        QStringLiteral("    ddmigs.last_user_seek,"),
        QStringLiteral("    (SELECT DATEDIFF(Second, create_date, GETDATE()) FROM sys.databases WHERE name = "
                       "N'tempdb') AS SecondsUptime"),
        QStringLiteral("FROM sys.dm_db_missing_index_groups ddmig"),
        QStringLiteral("INNER JOIN sys.dm_db_missing_index_group_stats ddmigs ON ddmigs.group_handle = "
                       "ddmig.index_group_handle"),
        QStringLiteral(
            "INNER JOIN sys.dm_db_missing_index_details ddmid ON ddmig.index_handle = ddmid.index_handle"),
        QStringLiteral("INNER JOIN sys.tables t ON ddmid.[object_id] = t.[object_id]"),
        QStringLiteral("WHERE ddmid.database_id = DB_ID()"),
        QStringLiteral("ORDER BY est_impact DESC;"),
    };
}

} // namespace admin
