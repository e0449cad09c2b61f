#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/XlsxReader.h"
#include "tools/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace testsupport;

class tst_WorkbookWriter : public QObject
{
    Q_OBJECT

    db::ResultSet fetch(const TdsReply &reply)
    {
        server.clearAnswers();
        server.answer(u"select rows"_s, reply);
        db::Query query(connection);
        query.setSql({u"select rows"_s});
        return query.open();
    }

    ScriptedTdsServer server;
    db::Connection connection{server.oledbConnectionString()};
    QTemporaryDir folder;

private slots:
    // Titles from B1, rows from 2 in the rows' current order, each type in its kind of cell, NULL
    // as no cell, a field left out, widths.
    void typedCellsInTheRowsOrder()
    {
        db::ResultSet rows = fetch(
            TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 50},
                                  {u"n"_s, TdsType::Int},
                                  {u"big"_s, TdsType::BigInt},
                                  {u"amount"_s, TdsType::Decimal, 0, 28, 2},
                                  {u"at"_s, TdsType::DateTime},
                                  {u"day"_s, TdsType::Date},
                                  {u"skipped"_s, TdsType::NVarChar, 10}},
                                 {{u"Бета"_s, 2, 1234567890123456LL, u"12345678901234567.25"_s,
                                   QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QDate(1899, 12, 1), u"x"_s},
                                  {u"Альфа <&>"_s, QVariant(), 7, u"-10.50"_s,
                                   QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDate(2024, 1, 2), u"y"_s}}));
        rows.sort(u"name"_s);
        const QString path = folder.filePath(u"out.xlsx"_s);
        const QList<tools::WorkbookColumn> columns{{u"Имя"_s, 0, 20},   {u"N"_s, 1, 10}, {u"Big"_s, 2, 0},
                                                   {u"Amount"_s, 3, 0}, {u"At"_s, 4, 0}, {u"Day"_s, 5, 0},
                                                   {u"Empty"_s, -1, 0}};
        QCOMPARE(tools::WriteWorkbook(path, u"Заказы"_s, columns, rows), 0);

        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.name, u"Заказы"_s);
        QCOMPARE(sheet.rowCount, 3);
        QVERIFY(!sheet.cells.contains(u"A1"_s) && !sheet.cells.contains(u"A2"_s));
        QCOMPARE(sheet.cells[u"B1"_s].value, u"Имя"_s);
        QCOMPARE(sheet.cells[u"H1"_s].value, u"Empty"_s);
        QCOMPARE(int(sheet.widths.value(2)), 20);
        QCOMPARE(int(sheet.widths.value(3)), 10);

        // sorted by name: Альфа first
        QCOMPARE(sheet.cells[u"B2"_s].value, u"Альфа <&>"_s);
        QCOMPARE(sheet.cells[u"B2"_s].type, u"inlineStr"_s);
        QVERIFY(!sheet.cells.contains(u"C2"_s)); // NULL
        QCOMPARE(sheet.cells[u"C3"_s].type, QString());
        QCOMPARE(sheet.cells[u"C3"_s].value, u"2"_s);
        QCOMPARE(sheet.cells[u"D2"_s].value, u"7"_s);
        // more than 15 digits: kept exactly, as text
        QCOMPARE(sheet.cells[u"D3"_s].value, u"1234567890123456"_s);
        QCOMPARE(sheet.cells[u"D3"_s].type, u"inlineStr"_s);
        QCOMPARE(sheet.cells[u"E2"_s].value.toDouble(), -10.5);
        QCOMPARE(sheet.cells[u"E3"_s].value, u"12345678901234567.25"_s);
        QCOMPARE(sheet.cells[u"E3"_s].type, u"inlineStr"_s);
        // date-times as serial numbers with a date format; before 1900 as text
        QCOMPARE(sheet.cells[u"F3"_s].value.toDouble(), 45356 + 14.5 / 24);
        QCOMPARE(sheet.styleFormats.value(sheet.cells[u"F3"_s].style), u"dd.mm.yyyy hh:mm:ss"_s);
        QCOMPARE(sheet.cells[u"F2"_s].value.toDouble(), 45356.0);
        QCOMPARE(sheet.styleFormats.value(sheet.cells[u"F2"_s].style), u"dd.mm.yyyy"_s);
        QCOMPARE(sheet.cells[u"G2"_s].value.toDouble(), 45293.0);
        QCOMPARE(sheet.cells[u"G3"_s].type, u"inlineStr"_s);
        QVERIFY(!sheet.cells.contains(u"H2"_s));
    }

    // A server's date-time has no time zone: one that does not exist in the desktop's zone (the
    // hour skipped when clocks go forward) is written as the server sent it, not moved.
    void dateTimeInTheLocalClockGap()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const auto restore = qScopeGuard([&zone] {
            zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
            tzset();
        });
        const db::ResultSet rows =
            fetch(TdsReply().resultSet({{u"at"_s, TdsType::DateTime}},
                                       {{QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)}}));
        const QString path = folder.filePath(u"gap.xlsx"_s);
        tools::WriteWorkbook(path, u"Sheet"_s, {{u"At"_s, 0, 0}}, rows);
        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.cells[u"B2"_s].value.toDouble(), 45382 + 2.5 / 24);
    }

    // A control character survives; a text longer than a cell holds is cut and counted.
    void controlCharacterAndLongText()
    {
        const QString longText = QString(40000, u'я');
        const db::ResultSet rows = fetch(
            TdsReply().resultSet({{u"t"_s, TdsType::NVarCharMax}}, {{u"a\u0001b\tc _x0041_"_s}, {longText}}));
        const QString path = folder.filePath(u"texts.xlsx"_s);
        QCOMPARE(tools::WriteWorkbook(path, u"S"_s, {{u"t"_s, 0, 0}}, rows), 1);
        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.cells[u"B2"_s].value, u"a\u0001b\tc _x0041_"_s);
        QCOMPARE(sheet.cells[u"B3"_s].value, longText.left(32767));
    }

    // The escape of a literal "_xHHHH_" makes the text longer: the cut to a cell's limit comes after
    // it, never inside one, and the export goes on. Sequences sharing an underscore all survive.
    void escapesThenCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cut");
        const QString a32760(32760, u'a');
        QTest::newRow("escape fits, its tail does not") << a32760 + u"_x0041_"_s << a32760 + u"_"_s << 1;
        QTest::newRow("escape would straddle the limit")
            << QString(32762, u'a') + u"_x0041_"_s << QString(32762, u'a') << 1;
        QTest::newRow("overlapping sequences") << u"_x0041_x0042_"_s << u"_x0041_x0042_"_s << 0;
    }

    void escapesThenCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, cut);
        const db::ResultSet rows =
            fetch(TdsReply().resultSet({{u"t"_s, TdsType::NVarCharMax}}, {{text}, {u"next"_s}}));
        const QString path = folder.filePath(u"escapes.xlsx"_s);
        QCOMPARE(tools::WriteWorkbook(path, u"S"_s, {{u"t"_s, 0, 0}}, rows), cut);
        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.cells[u"B2"_s].value, shown);
        QCOMPARE(sheet.cells[u"B3"_s].value, u"next"_s);
    }

    // Exact decimals whose scale pads them with fractional zeros are numbers while their
    // significant digits fit a double: decimal(28,10) from 100,000 on, money from 10^11 on.
    void decimalsWithTrailingFractionalZeros()
    {
        const db::ResultSet rows =
            fetch(TdsReply().resultSet({{u"d"_s, TdsType::Decimal, 0, 28, 10}, {u"m"_s, TdsType::Money}},
                                       {{u"100000.0000000000"_s, u"100000000000.0000"_s},
                                        {u"123456789012345.6000000000"_s, u"922337203685477.5807"_s},
                                        {u"1234567890123456.0000000000"_s, u"-0.0100"_s}}));
        const QString path = folder.filePath(u"decimals.xlsx"_s);
        tools::WriteWorkbook(path, u"S"_s, {{u"d"_s, 0, 0}, {u"m"_s, 1, 0}}, rows);
        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.cells[u"B2"_s].type, QString());
        QCOMPARE(sheet.cells[u"B2"_s].value.toDouble(), 100000.0);
        QCOMPARE(sheet.cells[u"C2"_s].type, QString());
        QCOMPARE(sheet.cells[u"C2"_s].value.toDouble(), 1e11);
        // 16 significant digits, however written, stay exact as text
        QCOMPARE(sheet.cells[u"B3"_s].type, u"inlineStr"_s);
        QCOMPARE(sheet.cells[u"B3"_s].value, u"123456789012345.6000000000"_s);
        QCOMPARE(sheet.cells[u"C3"_s].type, u"inlineStr"_s);
        QCOMPARE(sheet.cells[u"B4"_s].type, u"inlineStr"_s);
        QCOMPARE(sheet.cells[u"C4"_s].value.toDouble(), -0.01);
    }

    // A failure leaves an existing workbook as it was and no temporary file behind.
    void failureKeepsTheExistingFile()
    {
        QTemporaryDir target;
        const QString path = target.filePath(u"old.xlsx"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old workbook");
        old.close();
        const db::ResultSet rows = fetch(TdsReply().resultSet({{u"a"_s, TdsType::Int}}, {{1}}));
        QVERIFY_THROWS_EXCEPTION(tools::WorkbookError,
                                 tools::WriteWorkbook(path, u"bad[name]"_s, {{u"a"_s, 0, 0}}, rows));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old workbook"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"old.xlsx"_s});
    }

    void validSheetName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("valid");
        QTest::newRow("kept") << u"Orders"_s << u"Orders"_s;
        QTest::newRow("forbidden characters") << u"a[b]c:d*e?f/g\\h"_s << u"a_b_c_d_e_f_g_h"_s;
        QTest::newRow("cut to 31") << u"%customer_orders_by_region_and_year%"_s
                                   << u"%customer_orders_by_region_and_"_s;
        QTest::newRow("apostrophes at the ends") << u"'it's'"_s << u"_it's_"_s;
        QTest::newRow("lines and tabs of a search text")
            << u"Orders\nCustomers\t%x%\r"_s << u"Orders Customers %x% "_s;
        QTest::newRow("empty") << u""_s << u"Результат запроса"_s;
    }
    void validSheetName()
    {
        QFETCH(QString, name);
        QFETCH(QString, valid);
        QCOMPARE(tools::ValidSheetName(name, u"Результат запроса"_s), valid);
    }
};

QTEST_MAIN(tst_WorkbookWriter)
#include "tst_WorkbookWriter.moc"
