use [a]]b]SELECT
    DB_NAME() AS DBName,
    t.name AS Affected_table,
    LEN(ISNULL(ddmid.equality_columns, N'') + CASE WHEN ddmid.equality_columns IS NOT NULL AND ddmid.inequality_columns IS NOT NULL THEN N',' ELSE N'' END)
        - LEN(REPLACE(ISNULL(ddmid.equality_columns, N'') + CASE WHEN ddmid.equality_columns IS NOT NULL AND ddmid.inequality_columns IS NOT NULL THEN N',' ELSE N'' END, N',', N'')) + 1 AS K,
    COALESCE(ddmid.equality_columns, N'') + CASE WHEN ddmid.equality_columns IS NOT NULL AND ddmid.inequality_columns IS NOT NULL THEN N',' ELSE N'' END + COALESCE(ddmid.inequality_columns, N'') AS Keys,
    COALESCE(ddmid.included_columns, N'') AS [include],
    N'Create NonClustered Index [' + REPLACE(N'IX_' + LEFT(t.name, 125 - LEN(N'_missing_' + CAST(ddmid.index_handle AS VARCHAR(20)))) + N'_missing_' + CAST(ddmid.index_handle AS VARCHAR(20)), N']', N']]') + N']'
        + N' On ' + ddmid.[statement] COLLATE database_default
        + N' (' + ISNULL(ddmid.equality_columns, N'') + CASE WHEN ddmid.equality_columns IS NOT NULL AND ddmid.inequality_columns IS NOT NULL THEN N',' ELSE N'' END + ISNULL(ddmid.inequality_columns, N'') + N')'
        + CASE WHEN ddmid.included_columns IS NOT NULL THEN N' Include (' + ddmid.included_columns + N');' ELSE N';' END AS sql_statement,
    ddmigs.user_seeks,
    ddmigs.user_scans,
    CAST((ddmigs.user_seeks + ddmigs.user_scans) * ddmigs.avg_user_impact AS BIGINT) AS est_impact,
    ddmigs.avg_user_impact,
    ddmigs.last_user_seek,
    (SELECT DATEDIFF(Second, create_date, GETDATE()) FROM sys.databases WHERE name = N'tempdb') AS SecondsUptime
FROM sys.dm_db_missing_index_groups ddmig
INNER JOIN sys.dm_db_missing_index_group_stats ddmigs ON ddmigs.group_handle = ddmig.index_group_handle
INNER JOIN sys.dm_db_missing_index_details ddmid ON ddmig.index_handle = ddmid.index_handle
INNER JOIN sys.tables t ON ddmid.[object_id] = t.[object_id]
WHERE ddmid.database_id = DB_ID()
ORDER BY est_impact DESC;
