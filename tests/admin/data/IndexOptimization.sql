USE [a]]b] DECLARE @IsDetailedScan BIT = 0, @IsOnline BIT = 0
DECLARE @SQL NVARCHAR(MAX)
SELECT @SQL = (
    SELECT N'
	ALTER INDEX ' + QUOTENAME(i.name) + N' ON ' + QUOTENAME(SCHEMA_NAME(o.[schema_id])) + N'.' + QUOTENAME(o.name) + N' ' +
        CASE WHEN s.avg_fragmentation_in_percent > 30 OR i.allow_page_locks = 0
            THEN N'REBUILD WITH (SORT_IN_TEMPDB = ON'
                + CASE WHEN SERVERPROPERTY('EditionID') IN (1804890536, -2117995310) AND @IsOnline = 1
                    THEN N', ONLINE = ON'
                    ELSE N''
                  END + N')'
            ELSE N'REORGANIZE'
        END + N';
	'
    FROM (
        SELECT s.[object_id], s.index_id, avg_fragmentation_in_percent = MAX(s.avg_fragmentation_in_percent)
        FROM sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, NULL,
            CASE WHEN @IsDetailedScan = 1 THEN 'DETAILED' ELSE 'LIMITED' END) s
        WHERE s.page_count > 128
            AND s.index_id > 0
            AND s.avg_fragmentation_in_percent > 5
        GROUP BY s.[object_id], s.index_id
    ) s
    JOIN sys.indexes i ON s.[object_id] = i.[object_id] AND s.index_id = i.index_id
    JOIN sys.objects o ON o.[object_id] = s.[object_id]
    FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)')
select @SQL sql
