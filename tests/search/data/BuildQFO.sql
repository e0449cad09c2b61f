set dateformat dmy
declare @fstr nvarchar(max) = :fstr
declare @db sysname = :db
declare @wf int = :wf
declare @all bit = :all
declare @p bit = :p
declare @fn bit = :fn
declare @ifn bit = :ifn
declare @tf bit = :tf
declare @v bit = :v
declare @c bit = :c
declare @d bit = :d
declare @pk bit = :pk
declare @fk bit = :fk
declare @f bit = :f
declare @uq bit = :uq
declare @it bit = :it
declare @sq bit = :sq
declare @s bit = :s
declare @tr bit = :tr
declare @u bit = :u
declare @user bit = :user
declare @login bit = :login
declare @idx bit = :idx
declare @tt bit = :tt
declare @fld bit = :fld
declare @job bit = :job
declare @df datetime = :df
declare @dt datetime = :dt
if object_id('tempdb..#f') is not null drop table #f
create table #f (Rolename sysname, Roleid int, isAppRole bit)
insert into #f exec('exec sp_helprole')
select distinct @db db,
  convert(varchar, so.crdate, 104) crdate,
  case so.xtype when 'TR' then N'Триггер' when 'P' then N'Процедура' when 'FN' then N'Функция' when 'IF' then N'Функция, возвр. имен.табл.' when 'TF' then N'Функция, возвр. табл.зн.' when 'V' then N'Представление' when 'U' then N'Таблица' when 'C' then N'Ограничение' when 'D' then N'Значение по умолчанию' when 'PK' then N'Первичный ключ' when 'FK' then N'Внешний ключ' when 'F' then N'Внешний ключ' when 'S' then N'Системная таблица' when 'UQ' then N'Ограничение на уникальность' when 'SQ' then N'Очередь обслуживания' when 'AF' then N'Агрегатная функция' when 'L' then N'Журнал' when 'FT' then N'Функция сборки с табл.зн.' when 'FS' then N'Функция сборки скал.' when 'RF' then N'Хранимая процедура репликации' when 'SN' then N'Синоним' when 'TA' then N'Триггер сборки' when 'TT' then N'Табличный тип' when 'X' then N'Расширенная хранимая процедура' when 'IT' then N'Внутренняя таблица' else so.xtype end xt,
  so.name xn, tr.name parent_table,
  case when so.xtype = 'U' then max(itbl.rows) else null end rows,
  case when so.xtype = 'U' then
    stuff((select char(10) + c.COLUMN_NAME + ' ' + c.DATA_TYPE
      + case when c.DATA_TYPE like '%varchar' then '(' + convert(varchar, isnull(c.CHARACTER_MAXIMUM_LENGTH, 0)) + ') '
          + isnull(c.CHARACTER_SET_NAME, '') + ' ' + isnull(c.COLLATION_NAME, '')
        else isnull(N' Точность: ' + convert(varchar(4), c.NUMERIC_PRECISION), '') end
      + ' ' + isnull(N'Значение по умолчанию: ' + convert(nvarchar(4000), c.COLUMN_DEFAULT), '')
      + ' ' + N'Обязательное поле: ' + case when isnull(c.IS_NULLABLE, 'NO') = 'YES' then N'Нет' else N'Да' end
      from INFORMATION_SCHEMA.COLUMNS c where c.TABLE_NAME = so.name for xml path('')), 1, 1, '')
  else '' end main_text,
  case when charindex('Description:', (select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path(''))) > 0 then
    replace(replace(ltrim(convert(nvarchar(100), substring((select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path('')), charindex('Description:', (select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path(''))) + 12,
      charindex('--', (select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path('')) + '--', charindex('Description:', (select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path('')))) - charindex('Description:', (select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path(''))) - 12))),
      '&#x0D;', ''), '&lt;Description,,&gt;', '')
  else null end Description,
  schema_name(so.uid) sch
from syscomments sc right join sysobjects so on sc.id = so.id
  left join sysobjects tr on so.parent_obj = tr.id
  left join sysindexes itbl on so.id = itbl.id
where (((case when charindex(char(10), @fstr) > 0 then replace(sc.text, char(13) + char(10), char(10)) else sc.text end like @fstr or case when charindex(char(10), @fstr) > 0 then replace(OBJECT_DEFINITION(so.id), char(13) + char(10), char(10)) else OBJECT_DEFINITION(so.id) end like @fstr) and @wf <> 1) or (so.name like @fstr and @wf <> 2))
  and (@all = 1 or (so.xtype = 'TR' and @tr = 1) or (so.xtype = 'U' and @u = 1) or (so.xtype = 'P' and @p = 1) or (so.xtype = 'FN' and @fn = 1) or (so.xtype = 'IF' and @ifn = 1) or (so.xtype = 'TF' and @tf = 1) or (so.xtype = 'V' and @v = 1) or (so.xtype = 'C' and @c = 1) or (so.xtype = 'D' and @d = 1) or (so.xtype = 'PK' and @pk = 1) or (so.xtype = 'FK' and @fk = 1) or (so.xtype = 'F' and @f = 1) or (so.xtype = 'UQ' and @uq = 1) or (so.xtype = 'IT' and @it = 1) or (so.xtype = 'SQ' and @sq = 1) or (so.xtype = 'S' and @s = 1))
  and isnull(so.crdate, @dt) between @df and case when @dt < '99991231' then dateadd(day, 1, @dt) else '9999-12-31T23:59:59.997' end
group by so.xtype, so.crdate, so.name, so.id, so.uid, tr.name
union
select TABLE_CATALOG, null, N'Поле таблицы', COLUMN_NAME, TABLE_NAME, null,
  N'Тип данных: ' + DATA_TYPE
  + case when DATA_TYPE = 'varchar' then '(' + convert(varchar, isnull(CHARACTER_MAXIMUM_LENGTH, 0)) + ')'
      + char(13) + N'Кодовая страница: ' + isnull(CHARACTER_SET_NAME, '')
      + char(13) + N'Набор символов: ' + isnull(COLLATION_NAME, '')
    else isnull(char(13) + N'Точность: ' + convert(varchar, NUMERIC_PRECISION), '') end
  + char(13) + N'Значение по умолчанию: ' + isnull(convert(nvarchar(4000), COLUMN_DEFAULT), '')
  + char(13) + N'Обязательное поле: ' + case when isnull(IS_NULLABLE, 'NO') = 'YES' then N'Нет' else N'Да' end,
  DATA_TYPE + case when DATA_TYPE like '%char' then '(' + convert(varchar(5), CHARACTER_MAXIMUM_LENGTH) + ')' else '' end, TABLE_SCHEMA
from INFORMATION_SCHEMA.COLUMNS
where COLUMN_NAME like @fstr and @wf <> 2 and (@all = 1 or @fld = 1)
union
select @db, convert(varchar, sp.create_date, 104), N'Учётная запись', sp.name, null, null,
  isnull(N'Идентификатор участника: ' + convert(varchar, sp.principal_id) + char(13), '')
  + isnull(N'Язык: ' + sp.default_language_name + char(13), '')
  + case when isnull(sp.[is_disabled], 0) = 1 then N'Статус: неактивен' else N'Статус: активен' end + char(13)
  + isnull(N'Изменён: ' + convert(varchar, sp.modify_date, 104) + char(13), '')
  + case when is_srvrolemember('sysadmin', sp.name) = 1 then N'Администратор' + char(13) else '' end
  + char(13) + N'Роли:'
  + (select f.Rolename + ', ' from #f f where IS_ROLEMEMBER(f.Rolename, sp.name) = 1 for xml path('')),
  null, null
from master.sys.server_principals sp
where sp.name like @fstr and @wf <> 2 and sp.type_desc = 'SQL_LOGIN' and sp.default_database_name = @db
  and (@all = 1 or @login = 1) and isnull(sp.create_date, @dt) between @df and case when @dt < '99991231' then dateadd(day, 1, @dt) else '9999-12-31T23:59:59.997' end
union
select @db, null, N'Индекс', i.name, o.name, i.rowcnt,
  isnull(N'Статус: ' + convert(varchar(10), i.status) + char(13), '')
  + isnull(N'Количество ключей: ' + convert(varchar(3), i.keycnt) + char(13), '')
  + isnull(N'Поля: ' + (select c.name + ',' as 'data()' from sys.index_columns ic join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id where ic.object_id = i.id and ic.index_id = i.indid for xml path('')) + char(13), '')
  + isnull(N'Минимальный размер строки: ' + convert(varchar(5), i.minlen) + char(13), '')
  + isnull(N'Максимальный размер строки: ' + convert(varchar(5), i.xmaxlen) + char(13), '')
  + isnull(N'Максимальный размер неконечных индексных строк: ' + convert(varchar(5), i.maxirow) + char(13), '')
  + isnull(N'Тип индекса: ' + case when i.indid = 1 then N'Кластеризованный индекс' else N'Некластеризованный индекс' end + char(13), '')
  + isnull(case when i.indid <= 1 then N'Количество используемых страниц данных:' else N'Число используемых страниц индекса: ' end + convert(varchar(10), i.dpages) + char(13), '')
  + isnull(case when i.indid <= 1 then N'Зарезервированное число страниц, выделенных для всех индексов и табличных данных: ' else N'Число страниц, выделенных для индекса: ' end + convert(varchar(10), i.reserved) + char(13), '')
  + isnull(case when i.indid <= 1 then N'Общее количество страниц, используемых для всех данных индекса и таблицы: ' else N'Число страниц, используемых для индекса: ' end + convert(varchar(10), i.used) + char(13), '')
  + isnull(N'Общее количество вставленных, удаленных или обновленных строк, начиная с момента последнего обновления статистики для таблицы: ' + convert(varchar(12), i.rowmodctr) + char(13), '')
  , convert(nvarchar(200), isnull(N'Поля: ' + (select c.name + ',' as 'data()' from sys.index_columns ic join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id where ic.object_id = i.id and ic.index_id = i.indid for xml path('')), '')), schema_name(o.uid)
from sysobjects o join sysindexes i on o.id = i.id
where o.xtype = 'U' and i.indid > 0 and i.indid < 255 and INDEXPROPERTY(i.id, i.name, 'isStatistics') = 0
  and i.name like @fstr and @wf <> 2 and (@all = 1 or @idx = 1)
union
select @db, [sJOB].[date_created], N'Задача', [sJOB].[name], null, null,
  N'Владелец: ' + isnull([sDBP].[name], '') + '&#x14;'
  + N'Категория: ' + isnull([sCAT].[name], '') + '&#x14;'
  + N'Шаг: ' + isnull(convert(varchar(3), [sJSTP].[step_id]), '') + ' ' + isnull([sJSTP].[step_name], '') + '&#x14;'
  + N'Дата последнего изменения: ' + convert(varchar, [sJOB].[date_modified], 104) + '&#x14;'
  + N'Включена: ' + case [sJOB].[enabled] when 1 then N'да' when 0 then N'нет' end + '&#x14;'
  + N'Установлено расписание: ' + case when [sJOBSCH].[schedule_id] is null then N'нет' else N'да' end + '&#x14;'
  + N'Тип расписания: ' + case when [sSCH].[freq_type] = 64 then N'Запускается автоматически вместе с SQL Server Agent' when [sSCH].[freq_type] = 128 then N'Запускается при бездействии центрального процессора' when [sSCH].[freq_type] in (4, 8, 16, 32) then N'Повторяемая' when [sSCH].[freq_type] = 1 then N'Разовая' end + '&#x14;'
  + N'Частота повторения: ' + case [sSCH].[freq_type] when 1 then N'Разовая' when 4 then N'Ежедневная' when 8 then N'Еженедельная' when 16 then N'Ежемесячная' when 32 then N'Ежемесячная - Относительно интервала частоты' when 64 then N'Запускается автоматически вместе с SQL Server Agent' when 128 then N'Запускается при бездействии центрального процессора' end + '&#x14;'
  + N'График выполнения: ' + case [sSCH].[freq_type]
    when 4 then N'Выполняется каждые ' + convert(varchar(3), [sSCH].[freq_interval]) + N' дней '
    when 8 then N'Выполняется каждые ' + convert(varchar(3), [sSCH].[freq_recurrence_factor]) + N' недель в '
      + case when [sSCH].[freq_interval] & 1 = 1 then N'Вс' else '' end
      + case when [sSCH].[freq_interval] & 2 = 2 then N', Пн' else '' end
      + case when [sSCH].[freq_interval] & 4 = 4 then N', Вт' else '' end
      + case when [sSCH].[freq_interval] & 8 = 8 then N', Ср' else '' end
      + case when [sSCH].[freq_interval] & 16 = 16 then N', Чт' else '' end
      + case when [sSCH].[freq_interval] & 32 = 32 then N', Пт' else '' end
      + case when [sSCH].[freq_interval] & 64 = 64 then N', Сб' else '' end
    when 16 then N'Выполняется в день ' + convert(varchar(3), [sSCH].[freq_interval]) + N' из каждых ' + convert(varchar(3), [sSCH].[freq_recurrence_factor]) + N' месяцев'
    when 32 then N'Выполняется ' + case [sSCH].[freq_relative_interval] when 1 then N'первым' when 2 then N'вторым' when 4 then N'третьим' when 8 then N'четвертым' when 16 then N'последним' end + ' '
      + case [sSCH].[freq_interval] when 1 then N'вс' when 2 then N'пн' when 3 then N'вт' when 4 then N'ср' when 5 then N'чт' when 6 then N'пт' when 7 then N'сб' when 8 then N'день' when 9 then N'день недели' when 10 then N'выходной день' end
      + N' каждые ' + convert(varchar(3), [sSCH].[freq_recurrence_factor]) + N' месяцев'
    end
  + case [sSCH].[freq_subday_type] when 1 then N'Выполняется однократно в ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_start_time]), 6), 5, 0, ':'), 3, 0, ':')
    when 2 then N'Выполняется каждые ' + convert(varchar(3), [sSCH].[freq_subday_interval]) + N' секунд в интервале ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_start_time]), 6), 5, 0, ':'), 3, 0, ':') + N' & ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_end_time]), 6), 5, 0, ':'), 3, 0, ':')
    when 4 then N'Выполняется каждые ' + convert(varchar(3), [sSCH].[freq_subday_interval]) + N' минут в интервале ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_start_time]), 6), 5, 0, ':'), 3, 0, ':') + N' & ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_end_time]), 6), 5, 0, ':'), 3, 0, ':')
    when 8 then N'Выполняется каждые ' + convert(varchar(3), [sSCH].[freq_subday_interval]) + N' часов в интервале ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_start_time]), 6), 5, 0, ':'), 3, 0, ':') + N' & ' + stuff(stuff(right('000000' + convert(varchar(6), [sSCH].[active_end_time]), 6), 5, 0, ':'), 3, 0, ':')
    end + '&#x14;'
  + N'Расписание задач: ' + isnull([sSCH].[name], '') + '&#x14;'
  + N'Последний запуск и его результат:' + isnull(convert(varchar(10), convert(datetime, convert(varchar(8), [h].[run_date]) + ' ' + stuff(stuff(right('000000' + convert(varchar(6), [h].[run_time]), 6), 5, 0, ':'), 3, 0, ':')), 104), '')
    + isnull(case [sJSTP].[last_run_outcome] when 0 then N' Не успешно' when 1 then N' Успешно' when 2 then N' Повторная попытка' when 3 then N' Отменен' when 5 then N' Неизвестно' end, '') + '&#x14;'
  + N'Длительность последнего запуска: ' + isnull(stuff(stuff(right('0000000' + convert(varchar(7), [sJSTP].[last_run_duration]), 7), 6, 0, ':'), 4, 0, ':'), '') + '&#x14;'
  + N'Максимальная длительность: ' + isnull(stuff(stuff(right('0000000' + convert(varchar(7), [l].[run_duration]), 7), 6, 0, ':'), 4, 0, ':'), '') + '&#x14;'
  + N'Следующий запуск: ' + isnull(case when [sJOBSCH].[next_run_date] > 0 then convert(varchar(10), convert(datetime, convert(varchar(8), [sJOBSCH].[next_run_date])), 104) + ' ' + stuff(stuff(right('000000' + convert(varchar(6), [sJOBSCH].[next_run_time]), 6), 5, 0, ':'), 3, 0, ':') end, '') + '&#x14;'
  + N'Критерий удаления: ' + case [sJOB].[delete_level] when 0 then N'Не удалять' when 1 then N'Удалить при успешном выполнении' when 2 then N'Удалить при неудаче' when 3 then N'Удалить по завершению' end + '&#x14;'
  + N'Сервер: ' + isnull([sSVR].[name], '') + '&#x14;'
  + N'Подсистема: ' + isnull([sJSTP].[subsystem], '') + '&#x14;'
  + N'Команды:' + '&#x14;' + isnull([sJSTP].[command], '') + '&#x14;'
  + N'Сообщение: ' + isnull([h].[message], ''),
  [sJOB].[description], null
from [msdb].[dbo].[sysjobs] as [sJOB]
  left join [msdb].[sys].[servers] as [sSVR] on [sJOB].[originating_server_id] = [sSVR].[server_id]
  left join [msdb].[dbo].[syscategories] as [sCAT] on [sJOB].[category_id] = [sCAT].[category_id]
  left join [msdb].[dbo].[sysjobsteps] as [sJSTP] on [sJOB].[job_id] = [sJSTP].[job_id] and [sJOB].[start_step_id] = [sJSTP].[step_id]
  left join [msdb].[sys].[database_principals] as [sDBP] on [sJOB].[owner_sid] = [sDBP].[sid]
  left join [msdb].[dbo].[sysjobschedules] as [sJOBSCH] on [sJOB].[job_id] = [sJOBSCH].[job_id]
  left join [msdb].[dbo].[sysschedules] as [sSCH] on [sJOBSCH].[schedule_id] = [sSCH].[schedule_id]
  left join (select [job_id], max([instance_id]) as [instance_id], max([run_duration]) as [run_duration] from [msdb].[dbo].[sysjobhistory] group by [job_id]) as [l] on [sJOB].[job_id] = [l].[job_id]
  left join [msdb].[dbo].[sysjobhistory] as [h] on [h].[job_id] = [l].[job_id] and [h].[instance_id] = [l].[instance_id]
where (@all = 1 or @job = 1)
  and ((@wf in (0, 2) and (case when charindex(char(10), @fstr) > 0 then replace([sJSTP].[command], char(13) + char(10), char(10)) else [sJSTP].[command] end like @fstr or case when charindex(char(10), @fstr) > 0 then replace([sJOB].[description], char(13) + char(10), char(10)) else [sJOB].[description] end like @fstr))
    or (@wf in (0, 1) and [sJOB].[name] like @fstr))
  and isnull([sJOB].[date_created], @dt) between @df and case when @dt < '99991231' then dateadd(day, 1, @dt) else '9999-12-31T23:59:59.997' end
