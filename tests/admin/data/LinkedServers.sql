create table #ls(srv_name varchar(200), srv_providername varchar(200), 
srv_product varchar(200), srv_datasource varchar(200), srv_providerstring varchar(400), 
srv_location varchar(200), srv_cat varchar(200)) 
insert into #ls exec sp_linkedservers 
select * from #ls 
drop table #ls
