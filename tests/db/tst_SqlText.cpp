#include "db/SqlText.h"

#include <QtTest>

class tst_SqlText : public QObject
{
    Q_OBJECT

private slots:
    void literal_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << true << "N'abc'";
        QTest::newRow("ansi") << "abc" << false << "'abc'";
        QTest::newRow("quotes doubled") << "O'Brien''s" << true << "N'O''Brien''''s'";
        QTest::newRow("empty") << "" << true << "N''";
        QTest::newRow("cyrillic") << QStringLiteral("Таблица") << true << QStringLiteral("N'Таблица'");
    }
    void literal()
    {
        QFETCH(QString, value);
        QFETCH(bool, unicode);
        QFETCH(QString, expected);
        QCOMPARE(db::sqlLiteral(value, unicode), expected);
    }

    void identifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Orders"
                               << "[Orders]";
        QTest::newRow("closing bracket doubled") << "a]b]]"
                                                 << "[a]]b]]]]]";
        QTest::newRow("opening bracket kept") << "[x"
                                              << "[[x]";
        QTest::newRow("blank and cyrillic")
            << QStringLiteral("Тип размещения") << QStringLiteral("[Тип размещения]");
    }
    void identifier()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(db::sqlIdentifier(name), expected);
    }
};

QTEST_GUILESS_MAIN(tst_SqlText)
#include "tst_SqlText.moc"
