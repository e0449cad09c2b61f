with fs as
(
    select database_id, type, cast(size * 8.0 / 1024 as int) size
    from sys.master_files
)
select
    name [База данных],
    (select sum(size) from fs where type = 0 and fs.database_id = db.database_id) [Объём данных, Мб],
    (select sum(size) from fs where type = 1 and fs.database_id = db.database_id) [Объём лога, Мб],
    (select sum(size) from fs where fs.database_id = db.database_id) [Всего, Мб]
from sys.databases db
union
select
    N'To''tal:',
    (select sum(size) from fs where type = 0) DataFileSizeMB,
    (select sum(size) from fs where type = 1) LogFileSizeMB,
    (select sum(size) from fs) AllSizeMb
from sys.databases db
union
select
    N'Свободно:',
    null,
    null,
    cast(SUM(unallocated_extent_page_count) * 1.0 / 128 as int) [Свободно, Мб]
from sys.dm_db_file_space_usage;
