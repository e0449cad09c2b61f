SELECT d.name AS [База данных],
       MAX(b.backup_finish_date) AS [Дата последнего бэкапа]
FROM sys.databases d
LEFT OUTER JOIN msdb..backupset b ON b.database_name = d.name AND b.[type] = 'D'
GROUP BY d.name
ORDER BY d.name;
