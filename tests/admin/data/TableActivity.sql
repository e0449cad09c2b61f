declare @dbname nvarchar(128) = :db
declare @p int = :p
declare @dayf datetime = dateadd(dd, -@p, getdate())
declare @dayt datetime = getdate()
select
  a.name [Tab]]le'],
  sum(ius.user_scans + ius.user_seeks + ius.user_lookups) as [К-во операций чтения],
  sum(ius.user_updates) as [К-во операций записи],
  max(b.last_read) as [Дата и время последнего чтения],
  max(ius.last_user_update) as [Дата и время последней записи]
from
  sys.dm_db_index_usage_stats ius cross apply
  (select quotename(object_schema_name(ius.object_id, ius.database_id)) + N'.' + quotename(object_name(ius.object_id, ius.database_id))) a(name) cross apply
  (select max(t.v) from (values (ius.last_user_seek), (ius.last_user_scan), (ius.last_user_lookup)) t(v)) as b(last_read)
where
  ius.database_id = db_id(@dbname)
  and (ius.last_user_update between @dayf and @dayt or b.last_read between @dayf and @dayt)
group by
  a.name;
