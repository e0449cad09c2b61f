#include "notes/TableComparison.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The comparison of two tables by column names, and the column-list query it runs on each side.
class TestTableComparison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comparesNamesWithoutBlanks_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("onlyLeft");
        QTest::addColumn<QStringList>("onlyRight");

        const QStringList same{u"id"_s, u"name"_s};
        QTest::newRow("same columns") << same << same << QStringList{} << QStringList{};
        QTest::newRow("a blank inside does not count")
            << QStringList{u"Order Date"_s} << QStringList{u"OrderDate"_s} << QStringList{} << QStringList{};
        QTest::newRow("case counts") << QStringList{u"orderdate"_s} << QStringList{u"OrderDate"_s}
                                     << QStringList{u"orderdate"_s} << QStringList{u"OrderDate"_s};
        QTest::newRow("tab and a run of six blanks shown single")
            << QStringList{u"a\tb"_s, u"c      d "_s} << QStringList{u"x"_s}
            << QStringList{u"a b"_s, u"c d"_s} << QStringList{u"x"_s};
        QTest::newRow("order kept") << QStringList{u"z"_s, u"id"_s, u"a"_s, u"m"_s} << QStringList{u"id"_s}
                                    << QStringList{u"z"_s, u"a"_s, u"m"_s} << QStringList{};
        QTest::newRow("empty left lists every right column")
            << QStringList{} << QStringList{u"b"_s, u"a"_s} << QStringList{} << QStringList{u"b"_s, u"a"_s};
    }

    void comparesNamesWithoutBlanks()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, onlyLeft);
        QFETCH(QStringList, onlyRight);
        const notes::ColumnDifference difference = notes::CompareColumns(left, right);
        QCOMPARE(difference.onlyLeft, onlyLeft);
        QCOMPARE(difference.onlyRight, onlyRight);
    }

    void wideTablesCompareInFullAndQuickly()
    {
        // 30,000 columns a side, beyond the old fixed arrays; a hash keeps it linear.
        QStringList left;
        QStringList right;
        for (int i = 0; i < 30000; ++i) {
            left << u"col %1"_s.arg(i);
            right << u"col%1"_s.arg(i + 1);
        }
        const notes::ColumnDifference difference = notes::CompareColumns(left, right);
        QCOMPARE(difference.onlyLeft, QStringList{u"col 0"_s});
        QCOMPARE(difference.onlyRight, QStringList{u"col30000"_s});
    }

    void namesReachTheQueryAsLiterals()
    {
        // The row's schema keeps Sales.T apart from dbo.T; without one, the bare name's resolution.
        QCOMPARE(notes::ColumnListQuery(u"O'Brien]x"_s, u"Sa'les"_s, true),
                 u"select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=N'O''Brien]x' and "
                 u"TABLE_SCHEMA=N'Sa''les' order by ORDINAL_POSITION"_s);
        QCOMPARE(
            notes::ColumnListQuery(u"O'Brien]x"_s, QString(), true),
            u"select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=N'O''Brien]x' and "
            u"TABLE_SCHEMA=OBJECT_SCHEMA_NAME(OBJECT_ID(QUOTENAME(N'O''Brien]x'))) order by ORDINAL_POSITION"_s);
        QCOMPARE(
            notes::ColumnListQuery(u"#t'"_s, QString(), false),
            u"select item column_name from UFN_STRING_SPLIT( (select [data] from temptables where [name] = "
            "N'#t'''),',')"_s);
    }

    void messageAndHeaders()
    {
        QCOMPARE(notes::MissingTableMessage(u"srv.B"_s, u"T"_s),
                 u"В базе данных srv.B отсутствует таблица  T"_s);
        QCOMPARE(notes::ComparisonHeader(u"[A]"_s, u"T"_s), u"[A].T"_s);
        QCOMPARE(notes::ComparisonCaption(u"T"_s), u"Сравнение таблиц \"T\""_s);
    }
};

QTEST_GUILESS_MAIN(TestTableComparison)
#include "tst_TableComparison.moc"
