#include "search/Wildcards.h"

#include <QtTest>

class TestWildcards : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrapInWildcards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "abc" << false << "%abc%";
        QTest::newRow("empty becomes match-all") << "" << false << "%";
        QTest::newRow("single percent unchanged") << "%" << false << "%";
        QTest::newRow("already wrapped") << "%abc%" << false << "%abc%";
        QTest::newRow("ends with percent only") << "abc%" << false << "%abc%";
        QTest::newRow("starts with percent only") << "%abc" << false << "%abc%";
        QTest::newRow("underscore kept as typed") << "a_c" << false << "%a_c%";
        QTest::newRow("several lines keep their breaks") << "a\r\nb" << false << "%a\r\nb%";
        QTest::newRow("blanks are not trimmed") << " a " << false << "% a %";
        QTest::newRow("cyrillic") << "Привет" << false << "%Привет%";
        QTest::newRow("exact leaves text") << "abc" << true << "abc";
        QTest::newRow("exact leaves empty") << "" << true << "";
        QTest::newRow("exact keeps wildcards") << "a%c" << true << "a%c";
    }

    void wrapInWildcards()
    {
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(QString, pattern);
        QCOMPARE(search::WrapInWildcards(text, exact), pattern);
        // A second search of the same box adds nothing.
        QCOMPARE(search::WrapInWildcards(pattern, exact), pattern);
    }

    void highlightTextDropsEveryPercent()
    {
        QCOMPARE(search::HighlightTextOf(QStringLiteral("%a%b%")), QStringLiteral("ab"));
        QCOMPARE(search::HighlightTextOf(QStringLiteral("%")), QString());
    }
};

QTEST_GUILESS_MAIN(TestWildcards)
#include "tst_Wildcards.moc"
