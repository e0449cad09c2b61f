SELECT d.name AS [База данных],
       b.backup_finish_date AS [Дата бэкапа],
       bmf.physical_device_name AS [Место хранения]
FROM sys.databases d
LEFT OUTER JOIN msdb..backupset b ON b.database_name = d.name AND b.[type] = 'D'
INNER JOIN msdb.dbo.backupmediafamily bmf ON b.media_set_id = bmf.media_set_id
ORDER BY d.name, backup_finish_date DESC;
