#include "app/Translation.h"
#include "view/RowClick.h"
#include "view/SortByTitle.h"

#include <QtTest>

using namespace view;

Q_DECLARE_METATYPE(view::PaneAction)
Q_DECLARE_METATYPE(view::LinkedMySqlAction)

namespace {

RowClickInput rowInput(const QString &xt, const QString &db, const QVariant &mainText, const QString &parent = {})
{
    RowClickInput input;
    input.hasDataSet = true;
    input.recordCount = 3;
    input.row = {xt, QStringLiteral("name"), db, parent, mainText};
    input.linkedMySqlServers = QStringLiteral(",mysql1,mysql2");
    input.paneHasText = true;
    return input;
}

} // namespace

class TestRowClick : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Rows carry the translated labels; the rules must compare with the translation.
        app::translationDictionary() = {{QStringLiteral("Таблица"), QStringLiteral("Table")},
                                        {QStringLiteral("Поле таблицы"), QStringLiteral("Column")},
                                        {QStringLiteral("Диск"), QStringLiteral("Disk")},
                                        {QStringLiteral("Пользователь"), QStringLiteral("User")}};
    }
    void cleanup() { app::translationDictionary().clear(); }

    void paneAction_data()
    {
        QTest::addColumn<QString>("xt");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QVariant>("mainText");
        QTest::addColumn<PaneAction>("action");
        QTest::addColumn<QString>("paneText");
        QTest::addColumn<bool>("secondGroup");
        QTest::newRow("table shows its column list")
            << "Table" << "Sales" << QVariant(QStringLiteral("a int\nb int")) << PaneAction::ShowText << "a int\nb int" << true;
        QTest::newRow("procedure without text loads its source")
            << "Процедура" << "Sales" << QVariant(QString(QLatin1String(""))) << PaneAction::OpenContent << "" << true;
        QTest::newRow("NULL keeps the pane and the commands")
            << "Представление" << "Sales" << QVariant() << PaneAction::KeepPane << "" << false;
        QTest::newRow("job lines split at the marker, any case")
            << "Задача" << "Sales" << QVariant(QStringLiteral("a&#x14;b&#X14;c#x14;d")) << PaneAction::ShowText
            << "a\rb\rcd" << true;
        QTest::newRow("only markers means no text: fetched")
            << "Задача" << "Sales" << QVariant(QStringLiteral("#x14;")) << PaneAction::OpenContent << "" << true;
        QTest::newRow("file row by its db label") << "Файл" << "Disk" << QVariant(QString()) << PaneAction::DiskFile << ""
                                                 << false;
        QTest::newRow("Russian disk label is not the translation")
            << "Файл" << "Диск" << QVariant(QStringLiteral("x")) << PaneAction::ShowText << "x" << true;
    }

    void paneAction()
    {
        QFETCH(QString, xt);
        QFETCH(QString, db);
        QFETCH(QVariant, mainText);
        QFETCH(PaneAction, action);
        QFETCH(QString, paneText);
        QFETCH(bool, secondGroup);
        const RowClickPlan plan = PlanRowClick(rowInput(xt, db, mainText));
        QCOMPARE(plan.linkedMySql, LinkedMySqlAction::None);
        QCOMPARE(plan.pane, action);
        QCOMPARE(plan.paneText, paneText);
        QCOMPARE(plan.updateSecondGroup, secondGroup);
        QVERIFY(plan.updateFindInText);
        QVERIFY(plan.findInText);
    }

    void commandGroupsFollowTheRowKind()
    {
        RowClickPlan table = PlanRowClick(rowInput(QStringLiteral("Table"), QStringLiteral("db"), QStringLiteral("x")));
        QVERIFY(table.first.showTableContents && table.first.note && !table.first.top100Values);
        QVERIFY(!table.first.findBaseTable && !table.first.baseTableItem && table.first.copyName);
        QVERIFY(table.second.gridHint && table.second.compareTables && table.second.tableCommands);
        QVERIFY(table.second.noteItem && !table.second.fieldCommands);

        RowClickPlan column = PlanRowClick(
            rowInput(QStringLiteral("Column"), QStringLiteral("db"), QStringLiteral("x"), QStringLiteral("Orders")));
        QVERIFY(!column.first.showTableContents && column.first.top100Values && column.first.note);
        QVERIFY(column.first.findBaseTable && column.first.baseTableItem);
        QVERIFY(column.second.fieldCommands && column.second.noteItem && !column.second.gridHint);
        QVERIFY(!column.second.compareTables);

        // The Russian label is not what the rows carry under a translation.
        RowClickPlan untranslated =
            PlanRowClick(rowInput(QStringLiteral("Таблица"), QStringLiteral("db"), QStringLiteral("x")));
        QVERIFY(!untranslated.first.showTableContents);

        RowClickPlan temporary =
            PlanRowClick(rowInput(QStringLiteral("Временная таблица"), QStringLiteral("db"), QStringLiteral("x")));
        QVERIFY(temporary.second.compareTables && !temporary.second.tableCommands);

        RowClickInput unnamed = rowInput(QStringLiteral("Table"), QStringLiteral("db"), QStringLiteral("x"));
        unnamed.row.xn.clear();
        QVERIFY(!PlanRowClick(unnamed).first.copyName);
    }

    void linkedMySqlRows_data()
    {
        QTest::addColumn<QString>("xt");
        QTest::addColumn<QString>("db");
        QTest::addColumn<LinkedMySqlAction>("action");
        QTest::addColumn<bool>("continues");
        QTest::newRow("user") << "User" << "mysql2" << LinkedMySqlAction::UserPrivileges << false;
        QTest::newRow("index") << "Индекс" << "mysql1" << LinkedMySqlAction::Nothing << false;
        QTest::newRow("trigger") << "Триггер" << "mysql1" << LinkedMySqlAction::Trigger << false;
        QTest::newRow("procedure") << "Процедура" << "mysql1" << LinkedMySqlAction::RoutineText << true;
        QTest::newRow("function") << "Функция" << "mysql1" << LinkedMySqlAction::RoutineText << true;
        QTest::newRow("table") << "Table" << "mysql1" << LinkedMySqlAction::QueryContent << true;
        QTest::newRow("substring of the list counts") << "Table" << "sql1" << LinkedMySqlAction::QueryContent << true;
        QTest::newRow("other server") << "Table" << "Sales" << LinkedMySqlAction::None << true;
        QTest::newRow("empty db never matches") << "Table" << "" << LinkedMySqlAction::None << true;
    }

    void linkedMySqlRows()
    {
        QFETCH(QString, xt);
        QFETCH(QString, db);
        QFETCH(LinkedMySqlAction, action);
        QFETCH(bool, continues);
        const RowClickPlan plan = PlanRowClick(rowInput(xt, db, QStringLiteral("text")));
        QCOMPARE(plan.linkedMySql, action);
        QCOMPARE(plan.continues, continues);
        QCOMPARE(plan.pane == PaneAction::None, !continues);
    }

    void noRowsStopBeforeThePane()
    {
        RowClickInput empty = rowInput(QStringLiteral("Table"), QStringLiteral("db"), QStringLiteral("x"));
        empty.recordCount = 0;
        RowClickPlan plan = PlanRowClick(empty);
        QCOMPARE(plan.pane, PaneAction::None);
        QVERIFY(!plan.updateFindInText && !plan.updateSecondGroup);
        QVERIFY(plan.first.showTableContents); // the first group is set all the same

        RowClickInput detached = empty;
        detached.hasDataSet = false;
        detached.recordCount = 3;
        detached.row.db = QStringLiteral("mysql1");
        plan = PlanRowClick(detached);
        QCOMPARE(plan.linkedMySql, LinkedMySqlAction::None);
        QCOMPARE(plan.pane, PaneAction::None);

        RowClickInput blankPane = rowInput(QStringLiteral("Table"), QStringLiteral("db"), QStringLiteral("x"));
        blankPane.paneHasText = false;
        QVERIFY(!PlanRowClick(blankPane).findInText);
    }

    void sortText_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QString>("next");
        QTest::newRow("first click ascends") << "" << "xn" << false << "xn ASC";
        QTest::newRow("second click descends") << "xn ASC" << "xn" << false << "xn DESC";
        QTest::newRow("third click ascends again") << "xn DESC" << "xn" << false << "xn ASC";
        QTest::newRow("another column ascends") << "xn DESC" << "db" << false << "db ASC";
        QTest::newRow("prefix of a longer name counts") << "xn2 ASC" << "xn" << false << "xn DESC";
        QTest::newRow("bracketed first") << "" << "Тип размещения" << true << "[Тип размещения] ASC";
        QTest::newRow("bracketed second") << "[Тип размещения] ASC" << "Тип размещения" << true
                                          << "[Тип размещения] DESC";
        QTest::newRow("bracketed ignores a bare sort") << "a ASC" << "a" << true << "[a] ASC";
    }

    void sortText()
    {
        QFETCH(QString, current);
        QFETCH(QString, field);
        QFETCH(bool, bracketed);
        QFETCH(QString, next);
        QCOMPARE(NextSortText(current, field, bracketed), next);
    }
};

QTEST_GUILESS_MAIN(TestRowClick)
#include "tst_RowClick.moc"
