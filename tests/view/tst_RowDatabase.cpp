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
        QTest::newRow("sql server row") << "MSSQL"
                                        << "Sales] x" << true;
        QTest::newRow("cyrillic name") << "MSSQL"
                                       << "Склад" << true;
        QTest::newRow("no database") << "MSSQL"
                                     << "" << false;
        QTest::newRow("blank database") << "MSSQL"
                                        << "  " << false;
        QTest::newRow("mysql row names its linked server") << "MySQL"
                                                           << "MYSQL_SRV" << false;
        QTest::newRow("postgres row") << "Postgres"
                                      << "shop" << false;
        QTest::newRow("before any search") << ""
                                           << "Sales" << false;
    }

    void switchesOnlyToTheDatabaseOfASqlServerRow()
    {
        QFETCH(QString, source);
        QFETCH(QString, db);
        QFETCH(bool, switches);
        const std::optional<QString> database = RowDatabase(source, db);
        QCOMPARE(database.has_value(), switches);
        if (switches)
            QCOMPARE(*database, db);
    }
};

QTEST_GUILESS_MAIN(TestRowDatabase)
#include "tst_RowDatabase.moc"
