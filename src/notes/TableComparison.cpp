#include "notes/TableComparison.h"

#include "app/Translation.h"
#include "db/SqlText.h"

#include <QSet>

namespace notes {

using namespace Qt::StringLiterals;

namespace {

QString withoutBlanks(const QString &name)
{
    QString key = name;
    return key.remove(u' ');
}

QStringList unmatched(const QStringList &names, const QSet<QString> &otherKeys)
{
    QStringList left;
    for (const QString &name : names) {
        if (!otherKeys.contains(withoutBlanks(name)))
            left << name;
    }
    return left;
}

} // namespace

QString ColumnListQuery(const QString &table, const QString &schema, bool isTable)
{
    const QString name = db::sqlLiteral(table);
    // By name alone, same-named tables of two schemas would pour their columns into one list.
    if (isTable)
        return u"select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME="_s + name +
               u" and TABLE_SCHEMA="_s + db::sqlTableSchema(schema, table) + u" order by ORDINAL_POSITION"_s;
    return u"select item column_name from UFN_STRING_SPLIT( (select [data] from temptables where [name] = "_s +
           name + u"),',')"_s;
}

QString NormalizedColumnName(const QString &name)
{
    QString normalized;
    normalized.reserve(name.size());
    for (const QChar c : name) {
        const QChar blank = c == u'\t' ? QChar(u' ') : c;
        if (blank == u' ' && normalized.endsWith(u' '))
            continue;
        normalized += blank;
    }
    return normalized.trimmed();
}

ColumnDifference CompareColumns(const QStringList &leftColumns, const QStringList &rightColumns)
{
    QStringList left;
    QStringList right;
    QSet<QString> leftKeys;
    QSet<QString> rightKeys;
    for (const QString &name : leftColumns) {
        left << NormalizedColumnName(name);
        leftKeys.insert(withoutBlanks(left.last()));
    }
    for (const QString &name : rightColumns) {
        right << NormalizedColumnName(name);
        rightKeys.insert(withoutBlanks(right.last()));
    }
    return {unmatched(left, rightKeys), unmatched(right, leftKeys)};
}

QString ComparisonHeader(const QString &label, const QString &table)
{
    return label + u'.' + table;
}

QString MissingTableMessage(const QString &rightLabel, const QString &rightTable)
{
    return app::Translate(u"В базе данных"_s) + u' ' + rightLabel +
           app::Translate(u" отсутствует таблица "_s) + u' ' + rightTable;
}

QString ComparisonCaption(const QString &leftTable)
{
    return app::Translate(u"Сравнение таблиц"_s) + u" \""_s + leftTable + u'"';
}

} // namespace notes
