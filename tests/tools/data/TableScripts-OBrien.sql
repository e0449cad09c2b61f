SELECT 'create table ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name) + ' (' + LEFT(o.list, LEN(o.list) - 8) + ')' +
  CASE WHEN tc.CONSTRAINT_NAME IS NULL THEN '' ELSE CHAR(13) + 'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name) +
    ' ADD CONSTRAINT ' + QUOTENAME(tc.CONSTRAINT_NAME) + ' PRIMARY KEY ' + ' (' + LEFT(j.list, LEN(j.list) - 1) + ')' END AS qry
FROM sysobjects so
CROSS APPLY (SELECT
  '  ' + QUOTENAME(c.COLUMN_NAME) + ' ' + c.DATA_TYPE +
  CASE WHEN c.DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar', 'binary', 'varbinary') THEN
      '(' + CASE WHEN c.CHARACTER_MAXIMUM_LENGTH = -1 THEN 'MAX' ELSE CAST(c.CHARACTER_MAXIMUM_LENGTH AS varchar(11)) END + ')'
    WHEN c.DATA_TYPE IN ('decimal', 'numeric') THEN
      '(' + CAST(c.NUMERIC_PRECISION AS varchar(11)) + ', ' + CAST(c.NUMERIC_SCALE AS varchar(11)) + ')'
    ELSE '' END + ' ' +
  CASE WHEN COLUMNPROPERTY(so.id, c.COLUMN_NAME, 'IsIdentity') = 1 THEN
      'IDENTITY(' + CAST(IDENT_SEED(QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name)) AS varchar(40)) + ',' +
      CAST(IDENT_INCR(QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name)) AS varchar(40)) + ')'
    ELSE '' END + ' ' +
  CASE WHEN c.IS_NULLABLE = 'NO' THEN 'NOT ' ELSE '' END + 'NULL ' +
  CASE WHEN c.COLUMN_DEFAULT IS NOT NULL THEN 'DEFAULT ' + c.COLUMN_DEFAULT ELSE '' END + ', ' + CHAR(13)
  FROM INFORMATION_SCHEMA.COLUMNS c
  WHERE c.TABLE_NAME = so.name AND c.TABLE_SCHEMA = SCHEMA_NAME(so.uid)
  ORDER BY c.ORDINAL_POSITION
  FOR XML PATH('')) o (list)
LEFT JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc ON tc.TABLE_NAME = so.name
  AND tc.TABLE_SCHEMA = SCHEMA_NAME(so.uid) AND tc.CONSTRAINT_TYPE = 'PRIMARY KEY'
CROSS APPLY (SELECT QUOTENAME(kcu.COLUMN_NAME) + ', '
  FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE kcu
  WHERE kcu.CONSTRAINT_NAME = tc.CONSTRAINT_NAME AND kcu.CONSTRAINT_SCHEMA = tc.CONSTRAINT_SCHEMA
  ORDER BY kcu.ORDINAL_POSITION
  FOR XML PATH('')) j (list)
WHERE so.xtype = 'U'
AND so.name = 
N'O''Brien]x'
AND SCHEMA_NAME(so.uid) = N'Sa''les]'
GO
declare @table_name sysname = N'O''Brien]x'
declare @schema_name sysname = N'Sa''les]'
declare @fld nvarchar(max) = (select QUOTENAME(COLUMN_NAME)+','  as 'data()' from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=@table_name and TABLE_SCHEMA=@schema_name ORDER BY ORDINAL_POSITION for xml path(''))
select 'insert '+QUOTENAME(@schema_name)+'.'+QUOTENAME(@table_name)+'('+ left(@fld,len(@fld)-1)+')' qry
GO
declare @table_name sysname = N'O''Brien]x'
declare @schema_name sysname = N'Sa''les]'
declare @fld nvarchar(max) = (select QUOTENAME(COLUMN_NAME)+','  as 'data()' from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=@table_name and TABLE_SCHEMA=@schema_name ORDER BY ORDINAL_POSITION for xml path(''))
select 'select '+left(@fld,len(@fld)-1)+' from '+QUOTENAME(@schema_name)+'.'+QUOTENAME(@table_name) qry
