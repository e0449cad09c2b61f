#include "search/SearchHistory.h"

#include <QtTest>

using search::SearchHistory;

class TestSearchHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandsAreOffAtStartAndAfterTheFirstSearch()
    {
        SearchHistory history;
        QVERIFY(!history.canStepBack());
        QVERIFY(!history.canStepForward());
        QCOMPARE(history.position(), quint16(1));
        history.record(QStringLiteral("  first \r\n"));
        QCOMPARE(history.entries(), QStringList{QStringLiteral("first")});
        QCOMPARE(history.position(), quint16(0));
        QVERIFY(!history.canStepBack());
        QVERIFY(!history.canStepForward());
    }

    void stepsBackAndForthThroughThreeEntries()
    {
        SearchHistory history;
        for (const char *text : {"old", "middle", "new"})
            history.record(QString::fromLatin1(text));
        QVERIFY(history.canStepBack());
        QVERIFY(!history.canStepForward());

        QCOMPARE(history.stepBack(), std::optional<QString>(QStringLiteral("middle")));
        QVERIFY(history.canStepBack());
        QVERIFY(history.canStepForward());
        QCOMPARE(history.stepBack(), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(!history.canStepBack());
        QVERIFY(history.canStepForward());

        QCOMPARE(history.stepForward(), std::optional<QString>(QStringLiteral("middle")));
        QVERIFY(history.canStepBack());
        QCOMPARE(history.stepForward(), std::optional<QString>(QStringLiteral("new")));
        QVERIFY(history.canStepBack());
        QVERIFY(!history.canStepForward());
    }

    void searchingAfterSteppingBackAppendsTheShownText()
    {
        SearchHistory history;
        history.record(QStringLiteral("a%"));
        history.record(QStringLiteral("b"));
        const auto shown = history.stepBack();
        QCOMPARE(shown, std::optional<QString>(QStringLiteral("a%")));
        history.record(*shown);
        QCOMPARE(history.entries(), (QStringList{QStringLiteral("a%"), QStringLiteral("b"), QStringLiteral("a%")}));
        QCOMPARE(history.position(), quint16(0));
        QVERIFY(history.canStepBack());
        QVERIFY(!history.canStepForward());
    }

    void stepsPastEitherEndShowNothing()
    {
        SearchHistory history;
        QCOMPARE(history.stepBack(), std::nullopt); // position 2 of an empty list
        history.record(QStringLiteral("only"));
        QCOMPARE(history.stepForward(), std::nullopt); // already at the newest
        QCOMPARE(history.position(), quint16(0));
        QCOMPARE(history.stepBack(), std::nullopt);
        QVERIFY(!history.canStepBack());
        QVERIFY(history.canStepForward());
        QCOMPARE(history.stepForward(), std::optional<QString>(QStringLiteral("only")));
    }
};

QTEST_GUILESS_MAIN(TestSearchHistory)
#include "tst_SearchHistory.moc"
