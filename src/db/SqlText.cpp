#include "db/SqlText.h"

namespace db {

QString sqlLiteral(const QString &value, bool unicode)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return (unicode ? QLatin1String("N'") : QLatin1String("'")) + quoted + QLatin1Char('\'');
}

QString sqlIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

QString sqlQualifiedName(const QString &schema, const QString &name)
{
    return schema.isEmpty() ? sqlIdentifier(name) : sqlIdentifier(schema) + QLatin1Char('.') + sqlIdentifier(name);
}

QString sqlTableSchema(const QString &schema, const QString &table)
{
    if (!schema.isEmpty())
        return sqlLiteral(schema);
    return QLatin1String("OBJECT_SCHEMA_NAME(OBJECT_ID(QUOTENAME(") + sqlLiteral(table) +
           QLatin1String(")))");
}

} // namespace db
