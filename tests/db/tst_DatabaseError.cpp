#include "db/DatabaseError.h"
#include "db/DiagnosticRecord.h"

#include <QtTest>

using db::DiagnosticRecord;

Q_DECLARE_METATYPE(QList<DiagnosticRecord>)

namespace {

DiagnosticRecord rec(const char *state, int native, const char *message)
{
    return {QString::fromUtf8(state), native, QString::fromUtf8(message)};
}

} // namespace

class tst_DatabaseError : public QObject
{
    Q_OBJECT

private slots:
    void stripPrefixes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("driver and server") << "[FreeTDS][SQL Server]Invalid object name 'x'."
                                           << "Invalid object name 'x'.";
        QTest::newRow("driver manager") << "[unixODBC][Driver Manager]Data source name not found"
                                        << "Data source name not found";
        QTest::newRow("object name kept") << "[dbo].[t] is not a table"
                                          << "[dbo].[t] is not a table";
        QTest::newRow("nothing to strip") << "Login failed for user 'sa'."
                                          << "Login failed for user 'sa'.";
    }
    void stripPrefixes()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(db::stripDriverPrefixes(message), expected);
    }

    void classification_data()
    {
        QTest::addColumn<QList<DiagnosticRecord>>("records");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("native");
        QTest::addColumn<QString>("message");

        QTest::newRow("server error")
            << QList<DiagnosticRecord>{rec("42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'x'.")}
            << "DatabaseError"
            << "42S02" << 208 << "Invalid object name 'x'.";
        QTest::newRow("failed login: records joined in order")
            << QList<DiagnosticRecord>{rec("42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'u'."),
                                       rec("08001", 0,
                                           "[FreeTDS][SQL Server]Unable to connect to data source")}
            << "ConnectionError"
            << "42000" << 18456 << "Login failed for user 'u'.\nUnable to connect to data source";
        QTest::newRow("time-out") << QList<DiagnosticRecord>{rec(
                                         "HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired")}
                                  << "TimeoutError"
                                  << "HYT00" << 0 << "Query timeout expired";
        QTest::newRow("time-out cancels the statement")
            << QList<DiagnosticRecord>{rec("HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"),
                                       rec("HY008", 0, "[FreeTDS][SQL Server]Operation was cancelled")}
            << "TimeoutError"
            << "HYT00" << 0 << "Timeout expired\nOperation was cancelled";
        QTest::newRow("cancel") << QList<DiagnosticRecord>{rec("HY008", 0,
                                                               "[FreeTDS][SQL Server]Operation canceled")}
                                << "CancelledError"
                                << "HY008" << 0 << "Operation canceled";
        QTest::newRow("informational records skipped")
            << QList<DiagnosticRecord>{rec("01000", 0, "[FreeTDS][SQL Server]printed"),
                                       rec("42000", 50000, "[FreeTDS][SQL Server]boom"),
                                       rec("42000", 50000, "[FreeTDS][SQL Server]boom")}
            << "DatabaseError"
            << "42000" << 50000 << "boom";
    }
    void classification()
    {
        QFETCH(QList<DiagnosticRecord>, records);
        QFETCH(QString, className);
        QFETCH(QString, state);
        QFETCH(int, native);
        QFETCH(QString, message);
        const auto error = db::makeDatabaseError(records);
        QVERIFY(error);
        QCOMPARE(error->className(), className);
        QCOMPARE(error->sqlState(), state);
        QCOMPARE(error->nativeError(), native);
        QCOMPARE(error->message(), message);
        QCOMPARE(QString::fromStdString(error->what()), message);
        // raise() keeps the class
        try {
            error->raise();
        } catch (const db::DatabaseError &raised) {
            QCOMPARE(raised.className(), className);
        }
    }

    void driverRecords_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("native");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("connectionFailure");
        QTest::newRow("unexpected EOF") << "01000" << 20017 << "08S01" << true;
        QTest::newRow("read failed") << "01000" << 20004 << "08S01" << true;
        QTest::newRow("print stays informational") << "01000" << 0 << "01000" << false;
        QTest::newRow("unknown database in USE") << "08004" << 911 << "08004" << false;
        QTest::newRow("link failure") << "08S01" << 0 << "08S01" << true;
    }
    void driverRecords()
    {
        QFETCH(QString, state);
        QFETCH(int, native);
        QFETCH(QString, normalized);
        QFETCH(bool, connectionFailure);
        const DiagnosticRecord record = db::normalizedDriverRecord({state, native, QStringLiteral("text")});
        QCOMPARE(record.sqlState, normalized);
        QCOMPARE(db::isConnectionFailure(record), connectionFailure);
        const auto error = db::makeDatabaseError({record});
        QCOMPARE(error && error->className() == QLatin1String("ConnectionError"), connectionFailure);
    }

    void onlyInformationalIsNoError()
    {
        QVERIFY(!db::makeDatabaseError({rec("01000", 5701, "Changed database context to 'x'.")}));
        QVERIFY(!db::makeDatabaseError({}));
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseError)
#include "tst_DatabaseError.moc"
