USE [a]]b]
SELECT
  T3.name [База данных],
  object_name(T1.object_id) AS [Tab]]le'],
  T2.name [Индекс],
  case index_type_desc
    when 'HEAP' then N'Heap'''
    when 'CLUSTERED INDEX' then N'Кластеризованный индекс'
    when 'NONCLUSTERED INDEX' then N'Некластеризованный индекс'
  end [Ty]]pe],
  alloc_unit_type_desc [Тип размещения],
  Cast(avg_fragmentation_in_percent * 100 as int) * 0.01 [Ср.фрагментация, %],
  fragment_count [Фрагментов],
  cast(avg_fragment_size_in_pages * 100 as bigint) * 0.01 [Ср.размер фрагм.,стр.],
  page_count [Страниц]
FROM sys.dm_db_index_physical_stats(DB_ID(), NULL, NULL, NULL, NULL) T1
LEFT JOIN sys.indexes AS T2 ON T1.object_id = T2.object_id AND T1.index_id = T2.index_id
LEFT JOIN sys.databases AS T3 ON T3.database_id = T1.database_id
WHERE avg_fragmentation_in_percent > 0
ORDER BY avg_fragmentation_in_percent DESC
