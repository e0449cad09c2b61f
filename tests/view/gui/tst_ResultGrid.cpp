#include "app/AppPaths.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;

namespace {

const QList<TdsColumn> kResultColumns = resultTableColumns();

QVariantList row(const QString &db, const QString &xt, const QString &xn, const QVariant &mainText,
                 const QString &parent = {})
{
    return {db,         QVariant(), xt,        xn, parent.isEmpty() ? QVariant() : QVariant(parent),
            QVariant(), mainText,   QVariant()};
}

} // namespace

class TestResultGrid : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> rows;

    view::ResultGrid &grid() const { return view::ResultGrid::of(*window); }
    QTextEdit *memo1() const { return window->widget<QTextEdit>(QStringLiteral("Memo1")); }
    QTableView *dbgrid1() const { return window->widget<QTableView>(QStringLiteral("DBGrid1")); }
    QAction *action(const char *name) const { return window->action(QString::fromLatin1(name)); }

    // Attaches the rows as a search would and clicks row `index` with the mouse.
    void attach(const QList<QVariantList> &data)
    {
        server->answer(QStringLiteral("select rows"), TdsReply().resultSet(kResultColumns, data));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({QStringLiteral("select rows")});
        grid().setDataSet(rows->open());
    }

    void clickTitle(int column)
    {
        QHeaderView *titles = dbgrid1()->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
    }

    QString shownValue(int index, int column) const
    {
        return dbgrid1()->model()->data(dbgrid1()->model()->index(index, column)).toString();
    }

    // Object names whose source the pane asked the server for.
    QStringList sourceRequests() const
    {
        QStringList names;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(QLatin1String("syscomments")) && !request.parameters.isEmpty())
                names << request.parameters.first().value.toString();
        }
        return names;
    }

    void click(int index)
    {
        QTableView *view = dbgrid1();
        const QRect cell = view->visualRect(view->model()->index(index, 3));
        QVERIFY(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({QStringLiteral("master"), QStringLiteral("Sales")});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->SearchSource = QStringLiteral("MSSQL");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        rows.reset();
        closeWindow();
        app::translationDictionary().clear();
    }

    void rowClickShowsTheRowsText()
    {
        server->answer(QStringLiteral("select  sc.text from syscomments"),
                       TdsReply().resultSet({{QStringLiteral("text"), TdsType::NVarChar, 4000}},
                                            {{QStringLiteral("create view v as select 1")}}));
        attach({row(QStringLiteral("Sales"), QStringLiteral("Таблица"), QStringLiteral("Orders"),
                    QStringLiteral("id int")),
                row(QStringLiteral("Sales"), QStringLiteral("Поле таблицы"), QStringLiteral("id"),
                    QStringLiteral("Тип данных: int\rОбязательное поле: Да"), QStringLiteral("Orders")),
                row(QStringLiteral("Sales"), QStringLiteral("Представление"), QStringLiteral("v"),
                    QStringLiteral("")),
                row(QStringLiteral("Sales"), QStringLiteral("Учётная запись"), QStringLiteral("bob"),
                    QVariant()),
                row(QStringLiteral("Sales"), QStringLiteral("Задача"), QStringLiteral("nightly"),
                    QStringLiteral("Владелец: sa&#x14;Команды:&#x14;exec p"))});

        click(0);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("id int"));
        QVERIFY(!dbgrid1()->toolTip().isEmpty()); // the double-click hint, tables only
        QVERIFY(action("N4")->isVisible() && action("N82")->isVisible() && action("N52")->isVisible());
        QVERIFY(!action("miTop100")->isVisible() && !action("N2")->isVisible() && action("N1")->isVisible());

        click(1);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("Тип данных: int\nОбязательное поле: Да"));
        QVERIFY(dbgrid1()->toolTip().isEmpty());
        QVERIFY(action("miTop100")->isVisible() && action("N2")->isVisible() && !action("N4")->isVisible());
        QCOMPARE(grid().currentValue(QStringLiteral("xn")).toString(), QStringLiteral("id"));

        // An empty main_text: the source comes from the server.
        click(2);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("create view v as select 1"));
        QVERIFY(!action("miTop100")->isVisible() && !action("N2")->isVisible());

        // NULL: the pane and the second group of commands keep their state.
        click(3);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("create view v as select 1"));

        click(4);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("Владелец: sa\nКоманды:\nexec p"));
        QVERIFY(view::IsTableViewShown(*window) == false);
    }

    void emptyTextOfOtherSourcesStaysEmpty()
    {
        window->SearchSource = QStringLiteral("Postgres");
        memo1()->setPlainText(QStringLiteral("previous"));
        attach({row(QStringLiteral("remote"), QStringLiteral("Представление"), QStringLiteral("v"),
                    QStringLiteral(""))});
        click(0);
        QCOMPARE(memo1()->toPlainText(), QString());
        for (const TdsRequest &request : server->requests())
            QVERIFY(!request.sql.contains(QLatin1String("syscomments")));
    }

    void linkedMySqlUserShowsPrivilegesUncoloured()
    {
        window->LinkedMySqlServers = QStringLiteral(",mysql1");
        int colourings = 0;
        view::ContentPane::of(*window).setColorizer([&](QTextDocument &, const QString &) { ++colourings; });
        attach({row(QStringLiteral("mysql1"), QStringLiteral("Пользователь"), QStringLiteral("app"),
                    QStringLiteral("SELECT INSERT UPDATE"))});
        click(0);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("Привилегии пользователя:\nSELECT\nINSERT\nUPDATE"));
        QCOMPARE(colourings, 0);
    }

    void colorizerRunsOnTheWorkingDocument()
    {
        window->HighlightText = QStringLiteral("Orders");
        QString seenHighlight;
        view::ContentPane::of(*window).setColorizer([&](QTextDocument &document, const QString &highlight) {
            seenHighlight = highlight;
            QTextCursor cursor(&document);
            cursor.select(QTextCursor::Document);
            QTextCharFormat red;
            red.setForeground(Qt::red);
            cursor.mergeCharFormat(red);
        });
        view::ContentPane::of(*window).showText(QStringLiteral("select * from Orders"));
        QCOMPARE(seenHighlight, QStringLiteral("Orders"));
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("select * from Orders"));
        QTextCursor cursor(memo1()->document());
        cursor.setPosition(3);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red)); // the colours reach Memo1
        QVERIFY(!memo1()->textCursor().hasSelection());
    }

    void titleClicksSortOnTheClient()
    {
        attach(
            {row(QStringLiteral("b"), QStringLiteral("Таблица"), QStringLiteral("beta"), QStringLiteral("x")),
             row(QStringLiteral("a"), QStringLiteral("Таблица"), QStringLiteral("alpha"),
                 QStringLiteral("x")),
             row(QStringLiteral("c"), QStringLiteral("Таблица"), QStringLiteral("gamma"),
                 QStringLiteral("x"))});
        const int requestsBefore = server->requests().size();
        QHeaderView *titles = dbgrid1()->horizontalHeader();
        const auto firstName = [&] { return shownValue(0, 3); };
        view::ResultGridModel &model = grid().model();

        clickTitle(3);
        QCOMPARE(model.dataSet().sortText(), QStringLiteral("xn ASC"));
        QCOMPARE(firstName(), QStringLiteral("alpha"));
        QVERIFY(model.headerData(3, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        clickTitle(3);
        QCOMPARE(model.dataSet().sortText(), QStringLiteral("xn DESC"));
        QCOMPARE(firstName(), QStringLiteral("gamma"));
        clickTitle(3);
        QCOMPARE(model.dataSet().sortText(), QStringLiteral("xn ASC"));
        clickTitle(0);
        QCOMPARE(model.dataSet().sortText(), QStringLiteral("db ASC"));
        QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model.headerData(3, Qt::Horizontal, Qt::FontRole).isValid());
        QCOMPARE(server->requests().size(), requestsBefore);
        QCOMPARE(titles->cursor().shape(), Qt::PointingHandCursor);
    }

    void dateColumnSortsByDate()
    {
        const auto created = [](const QVariant &date, const QString &name) {
            return QVariantList{
                QStringLiteral("Sales"), date,      QStringLiteral("Процедура"), name, QVariant(), QVariant(),
                QStringLiteral("x"),     QVariant()};
        };
        attach({created(QStringLiteral("01.06.2020"), QStringLiteral("june")),
                created(QStringLiteral("05.11.2020"), QStringLiteral("november")),
                created(QVariant(), QStringLiteral("none")),
                created(QStringLiteral("09.09.2019"), QStringLiteral("older"))});
        const auto names = [&] {
            QStringList list;
            for (int i = 0; i < dbgrid1()->model()->rowCount(); ++i)
                list << shownValue(i, 3);
            return list;
        };
        clickTitle(1);
        QCOMPARE(names(), (QStringList{QStringLiteral("none"), QStringLiteral("older"),
                                       QStringLiteral("june"), QStringLiteral("november")}));
        clickTitle(1);
        QCOMPARE(names(), (QStringList{QStringLiteral("november"), QStringLiteral("june"),
                                       QStringLiteral("older"), QStringLiteral("none")}));
        // The server writes the date as dd.mm.yyyy; it is shown in the interface's own format.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString shown = shownValue(0, 1);
        QLocale::setDefault(before);
        QCOMPARE(shown, QStringLiteral("11/05/2020"));
    }

    // The pane shows the source of the row the user sees selected, however the row got selected.
    void sortKeepsTheSelectedRecordCurrent()
    {
        attach({row(QStringLiteral("Sales"), QStringLiteral("Процедура"), QStringLiteral("beta"),
                    QStringLiteral("text of beta")),
                row(QStringLiteral("Sales"), QStringLiteral("Процедура"), QStringLiteral("alpha"),
                    QStringLiteral("text of alpha")),
                row(QStringLiteral("Sales"), QStringLiteral("Процедура"), QStringLiteral("gamma"),
                    QStringLiteral("text of gamma"))});
        click(0);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("text of beta"));
        for (const auto &[column, row] : {std::pair{3, 1}, std::pair{3, 1}, std::pair{0, 0}}) {
            clickTitle(column);
            QCOMPARE(dbgrid1()->currentIndex().row(), row);
            QVERIFY(dbgrid1()->selectionModel()->isRowSelected(row, {}));
            QCOMPARE(shownValue(row, 3), QStringLiteral("beta"));
            QCOMPARE(grid().currentValue(QStringLiteral("xn")).toString(), QStringLiteral("beta"));
            QCOMPARE(memo1()->toPlainText(), QStringLiteral("text of beta"));
        }
    }

    void keyboardMovesShowTheNewRowsSourceOnceTheKeysRest()
    {
        server->answer(QRegularExpression(QStringLiteral("select  sc.text from syscomments")),
                       [](const TdsRequest &request) {
                           return TdsReply().resultSet({{QStringLiteral("text"), TdsType::NVarChar, 4000}},
                                                       {{QStringLiteral("source of ") +
                                                         request.parameters.value(0).value.toString()}});
                       });
        attach({row(QStringLiteral("Sales"), QStringLiteral("Процедура"), QStringLiteral("p0"),
                    QStringLiteral("text of p0")),
                row(QStringLiteral("Sales"), QStringLiteral("Процедура"), QStringLiteral("p1"),
                    QStringLiteral("text of p1")),
                row(QStringLiteral("Sales"), QStringLiteral("Представление"), QStringLiteral("v2"),
                    QStringLiteral("")),
                row(QStringLiteral("Sales"), QStringLiteral("Представление"), QStringLiteral("v3"),
                    QStringLiteral("")),
                row(QStringLiteral("Sales"), QStringLiteral("Представление"), QStringLiteral("v4"),
                    QStringLiteral(""))});
        click(0);
        QTableView *view = dbgrid1();
        view->setFocus();

        QTest::keyClick(view, Qt::Key_Down);
        QTRY_COMPARE(memo1()->toPlainText(), QStringLiteral("text of p1"));
        QCOMPARE(grid().currentValue(QStringLiteral("xn")).toString(), QStringLiteral("p1"));

        // Keys in a quick run: only the row they end on is loaded.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTRY_COMPARE(memo1()->toPlainText(), QStringLiteral("source of v4"));
        QCOMPARE(sourceRequests(), QStringList{QStringLiteral("v4")});

        // A key that moves within the row loads nothing.
        QTest::keyClick(view, Qt::Key_Right);
        QTest::qWait(3 * view::ResultGrid::keyMoveDelayMs);
        QCOMPARE(sourceRequests(), QStringList{QStringLiteral("v4")});
    }

    void viewToggleAndItsCommands()
    {
        QAction *text = action("N39");
        QAction *table = action("N38");
        QAction *toggle = action("ToolButton17");
        QVERIFY(text->isChecked() && !table->isChecked());
        text->trigger(); // "Текст" while the text is shown: the table comes up
        QVERIFY(view::IsTableViewShown(*window));
        QVERIFY(table->isChecked() && !text->isChecked());
        QVERIFY(toggle->isChecked());
        QCOMPARE(window->imageIndex(toggle), 17);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Переключиться на текст"));
        toggle->trigger();
        QVERIFY(!view::IsTableViewShown(*window));
        QVERIFY(text->isChecked() && !toggle->isChecked());
        QCOMPARE(window->imageIndex(toggle), 16);
        table->trigger();
        QVERIFY(view::IsTableViewShown(*window));
        view::switch2text(*window);
        QVERIFY(text->isChecked() && !table->isChecked());
    }

    void copyNameAndExternalEditor()
    {
        attach({row(QStringLiteral("Sales"), QStringLiteral("Таблица"), QStringLiteral("Заказы"),
                    QStringLiteral("x"))});
        action("N1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Заказы"));

        memo1()->setPlainText(QStringLiteral("select 1\nselect 'ё'"));
        action("ToolButton29")->trigger();
        const QStringList opened = dialogs->texts(app::DialogRequest::OpenWithDefaultApplication);
        QCOMPARE(opened.size(), 1);
        QFile file(opened.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("select 1\r\nselect 'ё'\r\n"));
    }

    void selectionInThePaneSearchesItWhenAsked()
    {
        server->answer(QStringLiteral("set dateformat dmy"),
                       TdsReply().resultSet(
                           kResultColumns,
                           {row(QStringLiteral("Sales"), QStringLiteral("Процедура"),
                                QStringLiteral("GetOrders"), QStringLiteral("create procedure GetOrders"))}));
        memo1()->setPlainText(QStringLiteral("exec dbo.GetOrders 1"));
        QTextCursor cursor = memo1()->textCursor();
        cursor.setPosition(5);
        cursor.setPosition(17, QTextCursor::KeepAnchor);
        memo1()->setTextCursor(cursor); // without CheckBox2: nothing happens
        const auto searches = [&] {
            int n = 0;
            for (const TdsRequest &request : server->requests())
                n += request.sql.startsWith(QLatin1String("set dateformat dmy"));
            return n;
        };
        QCOMPARE(searches(), 0);

        window->widget<QCheckBox>(QStringLiteral("CheckBox2"))->setChecked(true);
        cursor.setPosition(9);
        cursor.setPosition(18, QTextCursor::KeepAnchor);
        memo1()->setTextCursor(cursor);
        QCOMPARE(searches(), 1);
        QCOMPARE(window->widget<QPlainTextEdit>(QStringLiteral("Edit1"))->toPlainText(),
                 QStringLiteral("%GetOrders%"));
        // The hit's text replaced the pane's document from inside the pane's own selection signal.
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("create procedure GetOrders"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cursor = memo1()->textCursor();
        cursor.setPosition(3);
        memo1()->setTextCursor(cursor); // a caret move alone searches nothing
        QCOMPARE(searches(), 1);
    }
};

QTEST_MAIN(TestResultGrid)
#include "tst_ResultGrid.moc"
