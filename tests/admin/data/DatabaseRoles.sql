SELECT [name] FROM dbo.sysusers su where su.issqlrole=1
