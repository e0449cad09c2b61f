WITH DB_CPU_Stats
AS
(SELECT F_DB.DatabaseID, DB_Name(F_DB.DatabaseID) AS [DatabaseName],
    SUM(qs.total_worker_time) AS [CPU_Time_Ms]
 FROM sys.dm_exec_query_stats AS qs
 CROSS APPLY (SELECT CONVERT(int, value) AS [DatabaseID]
              FROM sys.dm_exec_plan_attributes(qs.plan_handle)
              WHERE attribute = N'dbid') AS F_DB
 GROUP BY F_DB.DatabaseID)
SELECT ROW_NUMBER() OVER(ORDER BY [CPU_Time_Ms] DESC) AS [№],
    DatabaseName, [CPU_Time_Ms],
    CAST([CPU_Time_Ms] * 1.0 / NULLIF(SUM([CPU_Time_Ms]) OVER(), 0) * 100.0 AS DECIMAL(5, 2)) AS [CPUPercent]
FROM DB_CPU_Stats
WHERE DatabaseID > 4
    AND DatabaseID <> 32767
ORDER BY 1 OPTION (RECOMPILE);
