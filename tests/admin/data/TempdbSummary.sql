USE tempdb;
SELECT
  cast(SUM(user_object_reserved_page_count) AS varchar(10)) + N' pa''ges (' +
  cast(cast(Round((SUM(user_object_reserved_page_count) * 1.0 / 128), 2) as money) AS varchar(10)) + N' Мб) занято объектами пользователей,' + char(13) +
  cast(SUM(unallocated_extent_page_count) AS varchar(10)) +  N' pa''ges (' +
  cast(cast(Round((SUM(unallocated_extent_page_count) * 1.0 / 128), 2) as money) AS varchar(10)) + N' Мб) свободно,' + char(13) +
N' Used' + ': ' +
  cast(cast(Round(SUM(user_object_reserved_page_count) * 100.00 /
    NULLIF(SUM(unallocated_extent_page_count) + SUM(user_object_reserved_page_count), 0), 2) as money) AS varchar(10)) + '%'
  AS [Stat]
FROM sys.dm_db_file_space_usage;
