#include "search/DiskScriptSearchSql.h"
#include "search/ResultRow.h"
#include "search/ResultStore.h"

#include <QRegularExpression>
#include <QtTest>

class TestResultStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QRes must deliver the result row's columns in their order, whatever the table calls them.
    void readBackYieldsTheResultRowColumns()
    {
        const QString sql = search::ResultStore::ReadRowsLines().join(QLatin1Char('\n'));
        const QRegularExpression selectList(QStringLiteral("^select (.*) from\\n#db_search_res$"),
                                            QRegularExpression::DotMatchesEverythingOption);
        const auto match = selectList.match(sql);
        QVERIFY2(match.hasMatch(), qPrintable(sql));
        // Split the select list at the commas outside parentheses; each item's last word is its name.
        QStringList aliases;
        QString item;
        int depth = 0;
        for (const QChar c : match.captured(1) + QLatin1Char(',')) {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            if (c == QLatin1Char(',') && depth == 0) {
                aliases << item.trimmed().section(QLatin1Char(' '), -1);
                item.clear();
            } else {
                item += c;
            }
        }
        QCOMPARE(aliases, search::ResultRowColumns() << search::ResultColumn::schema);
    }

    // The table is the session's own (#, not ##) and is dropped first when a cancelled search
    // left it behind.
    void createRecreatesTheTableEmpty()
    {
        const QStringList lines = search::ResultStore::CreateTableLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first(),
                 QStringLiteral("if object_id('tempdb..#db_search_res') is not null drop table #db_search_res"));
        const QString create = lines.mid(1).join(QString());
        QVERIFY(create.startsWith(QStringLiteral("create table #db_search_res (")));
        // Table and schema names as sysname (128 characters), database names also when
        // bracketed; nullable. Row counts beyond the range of int.
        for (const char *column :
             {"db nvarchar(258)", "crdate datetime", "type nvarchar(40)", "name nvarchar(4000)",
              "tablename nvarchar(128)", "rows bigint", "content nvarchar(4000)", "Description varchar(4000)",
              "sch nvarchar(128)"})
            QVERIFY2(create.contains(QLatin1String(column)), column);
    }

    // The disk search creates the table only when it is missing, with the same columns, and
    // changes nothing else on the connection (no SET of a date format that would outlive it).
    void diskSearchCreatesTheSameColumns()
    {
        const QString disk = search::DiskResultTableLines().join(QLatin1Char('\n'));
        QVERIFY(disk.startsWith(QStringLiteral("if object_id('tempdb..#db_search_res') is null\n")));
        for (const search::ResultStore::Column &column : search::ResultStore::Columns())
            QVERIFY2(disk.contains(column.name + u' ' + column.type), qPrintable(column.name));
        QVERIFY(!disk.contains(QStringLiteral("set "), Qt::CaseInsensitive));
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_ResultStore.moc"
