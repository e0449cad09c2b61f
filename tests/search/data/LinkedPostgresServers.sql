if object_id('tempdb..#ls') is not null drop table #ls
create table #ls(SRV_NAME nvarchar(128), SRV_PROVIDERNAME nvarchar(128), SRV_PRODUCT nvarchar(128), SRV_DATASOURCE nvarchar(4000), SRV_PROVIDERSTRING nvarchar(4000), SRV_LOCATION nvarchar(4000), SRV_CAT nvarchar(128))

insert into #ls 
exec sp_linkedservers

select distinct SRV_NAME from #ls
where SRV_NAME like 'Postgre%'

drop table #ls
