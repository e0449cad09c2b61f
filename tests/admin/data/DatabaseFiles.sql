use [a]]b]SELECT  DB_NAME() AS DB_Name ,
        file_id AS File_id ,
        type_desc AS Type_desc ,
        name AS Name ,
        LEFT(physical_name, 1) AS Drive ,
        physical_name AS Physical_Name ,
        RIGHT(physical_name, 3) AS Ext ,
        size AS Size ,
        growth AS Growth
FROM    sys.database_files
ORDER BY file_id; 
