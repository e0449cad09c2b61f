with fs as
(
    select database_id, type, cast(size * 8.0 / 1024 as int) size
    from sys.master_files
)
select
    r.name [База данных],
    r.data_mb [Объём данных, Мб],
    r.log_mb [Объём лога, Мб],
    r.all_mb [Всего, Мб]
from
(
    select
        0 kind,
        name,
        (select sum(size) from fs where type = 0 and fs.database_id = db.database_id) data_mb,
        (select sum(size) from fs where type = 1 and fs.database_id = db.database_id) log_mb,
        (select sum(size) from fs where fs.database_id = db.database_id) all_mb
    from sys.databases db
    union all
    select
        1,
        N'To''tal:',
        (select sum(size) from fs where type = 0),
        (select sum(size) from fs where type = 1),
        (select sum(size) from fs)
    union all
    select
        2,
        N'Свободно:',
        null,
        null,
        cast(SUM(unallocated_extent_page_count) * 1.0 / 128 as int)
    from sys.dm_db_file_space_usage
) r
order by r.kind, r.name;
