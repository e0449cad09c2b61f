#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/ServerRunner.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString collectMarker = u"insert #db_search_res (db, type, name, tablename, sch)"_s;
const QString deleteMarker = u"delete from #db_search_res"_s;
// The write-back's delete alone; the collecting batch holds the same statement.
const QRegularExpression deleteAlone(u"^delete from #db_search_res$"_s);
const QString insertMarker =
    u"insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)"_s;

QList<TdsColumn> collectedColumns()
{
    return {{u"db"_s, TdsType::NVarChar, 258},
            {u"crdate"_s, TdsType::DateTime},
            {u"xt"_s, TdsType::NVarChar, 40},
            {u"xn"_s, TdsType::NVarChar, 4000},
            {u"parent_table"_s, TdsType::NVarChar, 128},
            {u"main_text"_s, TdsType::NVarChar, 4000},
            {u"sch"_s, TdsType::NVarChar, 128}};
}

TdsReply listed(const QList<std::pair<QString, QString>> &tableColumns)
{
    QList<QVariantList> rows;
    for (const auto &[table, column] : tableColumns)
        rows << QVariantList{u"[Sales]"_s, QVariant(), u"Поле таблицы"_s, column, table, QVariant(), u"dbo"_s};
    return TdsReply().resultSet(collectedColumns(), rows);
}

TdsReply valuesList(const QVariant &d)
{
    return TdsReply().resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{d}});
}

QString columnQuery(const QString &column)
{
    return u"select top (4001) ["_s + column + u"]"_s;
}

} // namespace

// The search in table data from the window (scope "В таблицах"): the columns listed by the
// collecting batch are queried one by one, the hits reach the grid and the result table, the
// pane tells each column's outcome, and failures and cancels are shown as such.
class TestTableContentCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QTableView *grid() const { return window->widget<QTableView>(u"DBGrid1"_s); }
    QProgressBar *bar() const { return window->widget<QProgressBar>(u"ProgressBar1"_s); }
    QString pane() const { return window->widget<QTextEdit>(u"Memo1"_s)->toPlainText(); }

    QString cell(int row, const QString &field) const
    {
        return view::ResultGrid::of(*window).model().dataSet().value(row, field).toString();
    }

    QList<TdsRequest> requestsContaining(const QString &text) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(text))
                found << request;
        }
        return found;
    }

    void search(const QString &text, const QString &mask = {})
    {
        window->widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(text);
        window->widget<QLineEdit>(u"Edit2"_s)->setText(mask);
        window->action(u"ToolButton1"_s)->trigger();
    }

    // Note: two values; Code: one; Memo: NULL; Text: an error.
    void answerFourColumns()
    {
        server->answer(collectMarker, listed({{u"Orders"_s, u"Note"_s},
                                              {u"Orders"_s, u"Code"_s},
                                              {u"Orders"_s, u"Memo"_s},
                                              {u"Other"_s, u"Text"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(u"a,  b, "_s));
        server->answer(columnQuery(u"Code"_s), valuesList(u"A-1, "_s));
        server->answer(columnQuery(u"Memo"_s), valuesList(QVariant()));
        server->answer(columnQuery(u"Text"_s), TdsReply().error(208, u"Invalid object name 'Other'."_s));
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"master"_s, u"Sales"_s});
        server->answer(deleteAlone, TdsReply().rowCount(0));
        server->answer(insertMarker, TdsReply().rowCount(1));
        server->answer(u"create table #db_search_res"_s, TdsReply().rowCount(0));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->setDatabases({u"master"_s, u"Sales"_s}, 1);
        window->widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(3);
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    void masks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("sentMask");
        QTest::addColumn<QString>("sentPattern");
        QTest::newRow("empty") << QString() << false << u"%"_s << u"%ab%"_s;
        QTest::newRow("part of a name") << u"ord"_s << false << u"%ord%"_s << u"%ab%"_s;
        QTest::newRow("exact, empty") << QString() << true << u"%"_s << u"ab"_s;
        QTest::newRow("exact") << u"ord"_s << true << u"ord"_s << u"ab"_s;
    }

    void masks()
    {
        QFETCH(QString, mask);
        QFETCH(bool, exact);
        QFETCH(QString, sentMask);
        QFETCH(QString, sentPattern);
        answerFourColumns();
        window->widget<QCheckBox>(u"CheckBox1"_s)->setChecked(exact);
        search(u"ab"_s, mask);

        const QList<TdsRequest> collect = requestsContaining(collectMarker);
        QCOMPARE(collect.size(), 1);
        QCOMPARE(collect.first().database, u"Sales"_s);
        QCOMPARE(collect.first().parameters.at(0).value.toString(), u"[Sales]"_s);
        QCOMPARE(collect.first().parameters.at(1).value.toString(), sentMask);
        QCOMPARE(window->widget<QLineEdit>(u"Edit2"_s)->text(), sentMask);
        const QList<TdsRequest> note = requestsContaining(columnQuery(u"Note"_s));
        QCOMPARE(note.size(), 1);
        QCOMPARE(note.first().parameters.at(0).value.toString(), sentPattern);
    }

    void hitsReachGridPaneStatusAndTable()
    {
        // A miss first: counted over the rows left after each miss is dropped, the bar would pass
        // 33 and 67, never 50.
        server->answer(collectMarker, listed({{u"Orders"_s, u"Memo"_s},
                                              {u"Orders"_s, u"Code"_s},
                                              {u"Orders"_s, u"Note"_s},
                                              {u"Other"_s, u"Text"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(u"a,  b, "_s));
        // The wait lets the lines and the bar of the first two columns reach the window.
        server->answer(columnQuery(u"Code"_s),
                       TdsReply().delay(150).resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{u"A-1, "_s}}));
        server->answer(columnQuery(u"Memo"_s), valuesList(QVariant()));
        server->answer(columnQuery(u"Text"_s), TdsReply().error(208, u"Invalid object name 'Other'."_s));
        QList<int> barValues;
        connect(bar(), &QProgressBar::valueChanged, this, [&](int value) { barValues << value; });
        QStringList paneDuring;
        connect(window->widget<QTextEdit>(u"Memo1"_s), &QTextEdit::textChanged, this, [&] {
            if (!bar()->isHidden())
                paneDuring = pane().split(u'\n');
        });
        search(u"a"_s);

        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(cell(0, u"main_text"_s), u"A-1"_s);
        QCOMPARE(cell(1, u"main_text"_s), u"a,  b"_s);
        QCOMPARE(cell(1, u"xn"_s), u"Note"_s);
        QCOMPARE(cell(1, u"parent_table"_s), u"Orders"_s);
        QCOMPARE(cell(1, u"db"_s), u"[Sales]"_s);
        QCOMPARE(cell(1, u"xt"_s), u"Поле таблицы"_s);
        QCOMPARE(window->statusText(0), u"Найдено объектов: 2. Не удалось просмотреть полей: 1"_s);
        QCOMPARE(pane(), u"A-1"_s);
        QCOMPARE(paneDuring, (QStringList{u"Memo FROM dbo.Orders - не найден."_s, u"Code FROM dbo.Orders - НАЙДЕН!"_s,
                                          u"Note FROM dbo.Orders - НАЙДЕН!"_s,
                                          u"Text FROM dbo.Other - Invalid object name 'Other'."_s}));

        // Columns done over columns listed, at most every 100 ms: the wait in the second column
        // shows half, the end all.
        QVERIFY2(barValues.contains(50),
                 qPrintable(QVariant::fromValue(barValues).toStringList().join(u',')));
        QCOMPARE(barValues.last(), 100);
        for (int i = 1; i < barValues.size(); ++i)
            QVERIFY(barValues.at(i) > barValues.at(i - 1));
        QVERIFY(bar()->isHidden());
        QTRY_VERIFY(!QGuiApplication::overrideCursor()); // the busy state ends in the event loop

        // The result table gets the hits after the last column, in one insert.
        const QList<TdsRequest> sent = server->requests();
        const auto position = [&](const QString &marker) { // of the last request with it
            for (int i = int(sent.size()) - 1; i >= 0; --i) {
                if (sent.at(i).sql.contains(marker))
                    return i;
            }
            return -1;
        };
        QVERIFY(position(columnQuery(u"Text"_s)) < position(deleteMarker));
        QVERIFY(position(deleteMarker) < position(insertMarker));
        const QList<TdsRequest> inserts = requestsContaining(insertMarker);
        QCOMPARE(inserts.size(), 1);
        QVERIFY2(inserts.first().sql.contains(u"N'[Sales]', null, N'Поле таблицы'"_s),
                 qPrintable(inserts.first().sql));
        QStringList values;
        for (const TdsParameter &parameter : inserts.first().parameters)
            values << parameter.value.toString();
        QCOMPARE(values, (QStringList{u"Code"_s, u"Orders"_s, u"A-1"_s, u"Note"_s, u"Orders"_s, u"a,  b"_s}));
    }

    // Without a hit the pane keeps the lines, so the failed column and its reason stay readable.
    // The lines are plain text, whatever the names hold.
    void nothingFoundKeepsTheLines()
    {
        server->answer(collectMarker, listed({{u"Orders"_s, u"<b>Memo"_s}, {u"Other"_s, u"Text"_s}}));
        server->answer(columnQuery(u"<b>Memo"_s), valuesList(QVariant()));
        server->answer(columnQuery(u"Text"_s), TdsReply().error(6841, u"FOR XML could not serialize"_s));
        search(u"zz"_s);

        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(window->statusText(0),
                 u"Ничего не найдено по запросу \"%zz%\". Не удалось просмотреть полей: 1"_s);
        QCOMPARE(pane(),
                 u"<b>Memo FROM dbo.Orders - не найден.\nText FROM dbo.Other - FOR XML could not serialize"_s);
        QCOMPARE(requestsContaining(deleteMarker).size(), 1); // the write-back's
        QCOMPARE(requestsContaining(insertMarker).size(), 0);
    }

    void aLongListIsCutTo4000()
    {
        server->answer(collectMarker, listed({{u"Orders"_s, u"Note"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(QString(4998, u'x') + u", "_s));
        search(u"x"_s);

        QCOMPARE(cell(0, u"main_text"_s).size(), 4000);
        const QList<TdsRequest> inserts = requestsContaining(insertMarker);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts.first().parameters.at(2).value.toString(), QString(4000, u'x'));
        // The server cuts the list itself: no more values than can be shown cross the network.
        const QString sql = requestsContaining(columnQuery(u"Note"_s)).first().sql;
        QVERIFY2(sql.contains(u"select left((select top (4001) [Note] + ', '"_s) &&
                     sql.contains(u"4002) d"_s),
                 qPrintable(sql));
    }

    // A cancel during a column keeps the hits of the columns before it, shows and writes them.
    void cancelKeepsTheHitsSoFar()
    {
        server->answer(
            collectMarker,
            listed({{u"Orders"_s, u"Note"_s}, {u"Orders"_s, u"Code"_s}, {u"Orders"_s, u"Memo"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(u"a,  b, "_s));
        server->answer(columnQuery(u"Code"_s),
                       TdsReply().delay(10000).resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{u"A-1, "_s}}));
        server->answer(columnQuery(u"Memo"_s), valuesList(u"m, "_s));
        QTimer::singleShot(0, this, [&] {
            QTRY_COMPARE(requestsContaining(columnQuery(u"Code"_s)).size(), 1);
            QTest::qWait(50);
            window->serverRunner().cancel();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        search(u"a"_s);

        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(requestsContaining(columnQuery(u"Memo"_s)).size(), 0);
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(cell(0, u"main_text"_s), u"a,  b"_s);
        QCOMPARE(window->statusText(0), u"Прервано пользователем. Найдено объектов: 1"_s);
        const QList<TdsRequest> inserts = requestsContaining(insertMarker);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts.first().parameters.at(2).value.toString(), u"a,  b"_s);
        QVERIFY(bar()->isHidden());
        QTRY_VERIFY(!QGuiApplication::overrideCursor()); // the busy state ends in the event loop
    }

    // An error of the collecting batch ends the command through the general error display; the
    // rows of the search before are not passed off as its own.
    void aFailingCollectingBatchIsShown()
    {
        server->answer(collectMarker, listed({{u"Orders"_s, u"Note"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(u"a, "_s));
        search(u"a"_s);
        QCOMPARE(grid()->model()->rowCount(), 1);

        server->clearAnswers();
        server->clearRequests();
        server->answer(u"create table #db_search_res"_s, TdsReply().rowCount(0));
        server->answer(collectMarker, TdsReply().error(1105, u"Could not allocate space for object"_s));
        search(u"b"_s);

        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().first().contains(u"Could not allocate space"_s),
                 qPrintable(dialogs->messages().first()));
        QTRY_VERIFY(!QGuiApplication::overrideCursor()); // the busy state ends in the event loop
        QVERIFY(bar()->isHidden());
        QCOMPARE(grid()->model()->rowCount(), 0);
        QVERIFY(requestsContaining(columnQuery(u"Note"_s)).isEmpty());
        QCOMPARE(requestsContaining(deleteMarker).size(), 0); // no write-back
    }

    // In English the rows carry the English label, and the row click still knows them as columns.
    void englishLabelsAreRecognisedByTheRowClick()
    {
        app::translationDictionary() = {{u"Поле таблицы"_s, u"Table column"_s}};
        server->answer(collectMarker, listed({{u"Orders"_s, u"Note"_s}}));
        server->answer(columnQuery(u"Note"_s), valuesList(u"a, "_s));
        window->show();
        search(u"a"_s);

        QVERIFY(requestsContaining(collectMarker).first().sql.contains(u"N'Table column'"_s));
        QVERIFY(requestsContaining(insertMarker).first().sql.contains(u"N'Table column'"_s));
        QCOMPARE(cell(0, u"xt"_s), u"Table column"_s);
        QAction *top100 = window->action(u"miTop100"_s);
        top100->setVisible(false);
        QTableView *view = grid();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 3)).center());
        QVERIFY(top100->isVisible());
    }
};

QTEST_MAIN(TestTableContentCommands)
#include "tst_TableContentCommands.moc"
