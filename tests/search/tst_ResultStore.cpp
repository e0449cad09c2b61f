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
        const QRegularExpression selectList(QStringLiteral("^select (.*) from\\n##db_search_res$"),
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
        QCOMPARE(aliases, search::ResultRowColumns());
    }

    void createRecreatesTheTableEmpty()
    {
        const QStringList lines = search::ResultStore::CreateTableLines();
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.first().contains(QStringLiteral("drop table tempdb..##db_search_res")));
        const QString create = lines.mid(1, 2).join(QString());
        // Table names as sysname (128 characters), database names also when bracketed; nullable.
        for (const char *column :
             {"db nvarchar(258)", "crdate datetime", "type nvarchar(40)", "name nvarchar(4000)",
              "tablename nvarchar(128)", "rows int", "content nvarchar(4000)", "Description varchar(4000)"})
            QVERIFY2(create.contains(QLatin1String(column)), column);
        QVERIFY(lines.at(3).isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("delete from tempdb..##db_search_res"));
    }

    // The disk search creates the table when it is missing: with the same columns and widths,
    // since its rows are cut to them.
    void diskSearchCreatesTheSameColumns()
    {
        QString disk = search::DiskResultTableLines().join(QLatin1Char('\n'));
        disk.remove(u'[').remove(u']');
        for (const search::ResultStore::Column &column : search::ResultStore::Columns()) {
            // Its Description is Unicode, of the same width.
            const QString type =
                column.name == QLatin1String("Description") ? QStringLiteral("nvarchar(4000)") : column.type;
            QVERIFY2(disk.contains(column.name + u' ' + type + QStringLiteral(" null"), Qt::CaseInsensitive),
                     qPrintable(column.name));
        }
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_ResultStore.moc"
