#include "view/RowDatabase.h"

#include <QTest>

using view::RowDatabase;

class TestRowDatabase : public QObject
{
    Q_OBJECT

private slots:
    void switchesOnlyToTheDatabaseOfASqlServerRow_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("db");
        QTest::addColumn<bool>("switches");
        QTest::addColumn<QString>("database"); // the name the command makes current
        QTest::newRow("sql server row") << "MSSQL"
                                        << "Sales] x" << true << "Sales] x";
        QTest::newRow("cyrillic name") << "MSSQL"
                                       << "Склад" << true << "Склад";
        // A table-content hit shows its database bracketed; USE would bracket it once more.
        QTest::newRow("table-content row") << "MSSQL"
                                           << "[Sales]" << true << "Sales";
        QTest::newRow("table-content row, bracket in the name") << "MSSQL"
                                                                << "[Sa]]les x]" << true << "Sa]les x";
        QTest::newRow("brackets that are not one name") << "MSSQL"
                                                        << "[a]b]" << true << "[a]b]";
        QTest::newRow("no database") << "MSSQL"
                                     << "" << false << "";
        QTest::newRow("blank database") << "MSSQL"
                                        << "  " << false << "";
        QTest::newRow("mysql row names its linked server") << "MySQL"
                                                           << "MYSQL_SRV" << false << "";
        QTest::newRow("postgres row") << "Postgres"
                                      << "shop" << false << "";
        QTest::newRow("before any search") << ""
                                           << "Sales" << false << "";
    }

    void switchesOnlyToTheDatabaseOfASqlServerRow()
    {
        QFETCH(QString, source);
        QFETCH(QString, db);
        QFETCH(bool, switches);
        QFETCH(QString, database);
        const std::optional<QString> made = RowDatabase(source, db);
        QCOMPARE(made.has_value(), switches);
        if (switches)
            QCOMPARE(*made, database);
    }
};

QTEST_GUILESS_MAIN(TestRowDatabase)
#include "tst_RowDatabase.moc"
