create table #ls(SRV_NAME varchar(200), SRV_PROVIDERNAME varchar(200), SRV_PRODUCT varchar(200), SRV_DATASOURCE varchar(200), SRV_PROVIDERSTRING varchar(400), SRV_LOCATION varchar(200), SRV_CAT varchar(200))

insert into #ls 
exec sp_linkedservers

select distinct SRV_NAME from #ls
where SRV_NAME like 'Postgre%'

drop table #ls
