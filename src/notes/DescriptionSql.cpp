#include "notes/DescriptionSql.h"

namespace notes {

using namespace Qt::StringLiterals;

namespace {

QString keyCondition(const DescriptionKey &key)
{
    return key.fieldName ? u"where TableName = :tn and FieldName = :fn"_s
                         : u"where TableName = :tn and FieldName is null"_s;
}

} // namespace

QStringList DescriptionTableCheckSql()
{
    return {u"select *  from sysobjects where name = 'FieldDescriptions'"_s};
}

QStringList CreateDescriptionTableSql()
{
    return {
        // nchar: in a database whose collation has no Cyrillic code page, char would store the
        // notes as "?". Tables made before keep their types; the readers trim either.
        u"create table FieldDescriptions (TableName nchar(255) not null, FieldName nchar(255) null, Description nchar(255) null)"_s};
}

QStringList ReadDescriptionSql(const DescriptionKey &key)
{
    return {u"select Description from FieldDescriptions"_s, keyCondition(key)};
}

QStringList UpdateDescriptionSql(const DescriptionKey &key)
{
    return {u"update FieldDescriptions set Description = :descr"_s, keyCondition(key)};
}

QStringList InsertDescriptionSql(const DescriptionKey &key)
{
    return {u"insert FieldDescriptions (TableName, FieldName, Description)"_s,
            key.fieldName ? u"values (:tn, :fn, :descr)"_s : u"values (:tn, null, :descr)"_s};
}

} // namespace notes
