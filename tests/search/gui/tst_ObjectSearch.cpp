#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "search/ObjectSearchBatch.h"
#include "search/gui/SearchCommands.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;

namespace {

const QList<TdsColumn> kResultColumns = resultTableColumns();

QVariantList resultRow(const QString &xt, const QString &xn, const QVariant &mainText, const QString &parent = {},
                       const QVariant &rows = {})
{
    return {QStringLiteral("Sales"), QStringLiteral("05.03.2024"), xt, xn,
            parent.isEmpty() ? QVariant() : QVariant(parent), rows, mainText, QVariant()};
}

} // namespace

class TestObjectSearch : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    template <class T>
    T *control(const char *name) const
    {
        auto *found = window->widget<T>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QPlainTextEdit *edit1() const { return control<QPlainTextEdit>("Edit1"); }
    QTextEdit *memo1() const { return control<QTextEdit>("Memo1"); }
    view::ResultGrid &grid() const { return view::ResultGrid::of(*window); }

    void search(const QString &text)
    {
        edit1()->setPlainText(text);
        window->action(QStringLiteral("ToolButton1"))->trigger();
    }

    QList<TdsRequest> searchRequests() const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.startsWith(QLatin1String("set dateformat dmy")))
                found << request;
        }
        return found;
    }

    QList<TdsRequest> sourceRequests() const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(QLatin1String("select  sc.text from syscomments")))
                found << request;
        }
        return found;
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
        auto *databases = control<QComboBox>("ComboBox1");
        databases->clear();
        databases->addItems({QStringLiteral("master"), QStringLiteral("Sales")});
        databases->setCurrentIndex(1);
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    // The request as the server receives it: the batch with its parameters, bound by name and
    // typed, in the database of ComboBox1.
    void parametersArriveNamedAndTyped()
    {
        server->answer(QStringLiteral("set dateformat dmy"), TdsReply().resultSet(kResultColumns, {}));
        control<QRadioButton>("RadioButton1")->setChecked(false);
        control<QCheckBox>("CheckBox5")->setChecked(true); // P
        control<QCheckBox>("CheckBox24")->setChecked(true); // jobs
        control<app::RadioGroup>("RadioGroup1")->setItemIndex(2);
        const QDateTime from(QDate(2021, 2, 3), QTime(4, 5, 6));
        const QDateTime to(QDate(2025, 6, 7), QTime(8, 9, 10));
        control<QDateTimeEdit>("DateTimePicker1")->setDateTime(from);
        control<QDateTimeEdit>("DateTimePicker2")->setDateTime(to);
        search(QStringLiteral("it's"));

        const QList<TdsRequest> requests = searchRequests();
        QCOMPARE(requests.size(), 1);
        const TdsRequest &request = requests.first();
        QCOMPARE(request.database, QStringLiteral("Sales"));
        // The pattern is a parameter, never part of the text.
        QVERIFY(!request.sql.contains(QLatin1String("it's")));
        QVERIFY(request.sql.contains(QLatin1String("else OBJECT_DEFINITION(so.id) end like @fstr")));

        const QStringList declarations = search::ObjectSearchBatch::DeclarationLines(search::ObjectBatchVariant::SingleDatabase);
        QCOMPARE(request.parameters.size(), declarations.size());
        for (qsizetype i = 0; i < declarations.size(); ++i) {
            // "declare @x type = :x" reaches the server as "declare @x type = @Pn".
            const QString declared = declarations.at(i).section(QLatin1Char(':'), 0, 0) + request.parameters.at(i).name;
            QVERIFY2(request.sql.contains(declared), qPrintable(declared));
        }
        const auto parameter = [&](int i) { return request.parameters.at(i); };
        QVERIFY2(parameter(0).declaredType.startsWith(QLatin1String("nvarchar"), Qt::CaseInsensitive), qPrintable(parameter(0).declaredType));
        QCOMPARE(parameter(0).value.toString(), QStringLiteral("%it's%"));
        QCOMPARE(parameter(1).value.toString(), QStringLiteral("Sales"));
        QCOMPARE(parameter(2).declaredType.toLower(), QStringLiteral("int"));
        QCOMPARE(parameter(2).value.toInt(), 2);
        QCOMPARE(parameter(3).declaredType.toLower(), QStringLiteral("bit"));
        QCOMPARE(parameter(3).value.toInt(), 0); // all
        QCOMPARE(parameter(4).value.toInt(), 1); // p
        QCOMPARE(parameter(5).value.toInt(), 0); // fn
        QCOMPARE(parameter(25).value.toInt(), 1); // job
        for (int i = 4; i < 26; ++i)
            QCOMPARE(parameter(i).declaredType.toLower(), QStringLiteral("bit"));
        QVERIFY(parameter(26).declaredType.startsWith(QLatin1String("datetime"), Qt::CaseInsensitive));
        QCOMPARE(parameter(26).value.toDateTime(), from);
        QCOMPARE(parameter(27).value.toDateTime(), to);

        // Nothing found: the pattern stays in the box and the status says so.
        QCOMPARE(edit1()->toPlainText(), QStringLiteral("%it's%"));
        QCOMPARE(window->statusText(0), QStringLiteral("Ничего не найдено по запросу \"%it's%\""));
        QCOMPARE(grid().rowCount(), 0);
        QVERIFY(sourceRequests().isEmpty());
    }

    void rowsShowWithTitlesStatusAndFirstText()
    {
        app::translationDictionary() = {{QStringLiteral("Имя объекта"), QStringLiteral("Object name")},
                                        {QStringLiteral("Найдено объектов:"), QStringLiteral("Objects found:")},
                                        {QStringLiteral("Таблица"), QStringLiteral("Table")}};
        server->answer(QStringLiteral("set dateformat dmy"),
                       TdsReply().resultSet(kResultColumns, {resultRow(QStringLiteral("Table"), QStringLiteral("Orders"),
                                                                       QStringLiteral("id int\nname nvarchar(50)"), {}, 42),
                                                             resultRow(QStringLiteral("Procedure"), QStringLiteral("GetOrders"),
                                                                       QVariant())}));
        search(QStringLiteral("Order"));

        QCOMPARE(grid().rowCount(), 2);
        QTableView *view = control<QTableView>("DBGrid1");
        QCOMPARE(view->model()->columnCount(), 7);
        QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Object name"));
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("База данных"));
        // Designed 127 pixels wide, grown to show its whole title.
        QCOMPARE(view->columnWidth(4), std::max(127, view->horizontalHeader()->sectionSizeHint(4)));
        QCOMPARE(view->model()->data(view->model()->index(0, 3)).toString(), QStringLiteral("Orders"));
        QCOMPARE(view->model()->data(view->model()->index(0, 5)).toString(), QStringLiteral("42"));
        QCOMPARE(window->statusText(0), QStringLiteral("Objects found: 2"));
        QCOMPARE(window->HighlightText, QStringLiteral("Order"));
        QCOMPARE(window->SearchSource, QStringLiteral("MSSQL"));
        // A table keeps its column list: no source is fetched for it.
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("id int\nname nvarchar(50)"));
        QVERIFY(sourceRequests().isEmpty());
    }

    // A procedure's source comes back in several syscomments chunks; they join into one text.
    void firstRowSourceLoadsInChunks()
    {
        server->answer(QStringLiteral("set dateformat dmy"),
                       TdsReply().resultSet(kResultColumns, {resultRow(QStringLiteral("Процедура"), QStringLiteral("Get'Orders"),
                                                                       QStringLiteral(""))}));
        const QString chunk1 = QStringLiteral("create procedure [Get'Orders] as\r\nsel") + QString(3900, QLatin1Char(' '));
        const QString chunk2 = QStringLiteral("ect * from Orders");
        server->answer(QStringLiteral("select  sc.text from syscomments"),
                       TdsReply().resultSet({{QStringLiteral("text"), TdsType::NVarChar, 4000}},
                                            {{chunk1}, {chunk2}}));
        search(QStringLiteral("Orders"));

        const QList<TdsRequest> requests = sourceRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().database, QStringLiteral("Sales"));
        QCOMPARE(requests.first().parameters.size(), 2);
        QCOMPARE(requests.first().parameters.first().value.toString(), QStringLiteral("Get'Orders"));
        // A row that does not name its schema leaves every schema's object of that name.
        QVERIFY(requests.first().parameters.last().value.isNull());
        QCOMPARE(memo1()->toPlainText(), QString(chunk1 + chunk2).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(window->action(QStringLiteral("N3"))->isVisible());
    }

    // Two schemas may hold a procedure of the same name: the source is read in the row's schema,
    // not joined from both.
    void sourceIsReadInTheRowsSchema()
    {
        QList<TdsColumn> columns = kResultColumns;
        columns << TdsColumn{QStringLiteral("sch"), TdsType::NVarChar, 128};
        QVariantList row = resultRow(QStringLiteral("Процедура"), QStringLiteral("usp_Pay"), QStringLiteral(""));
        row << QStringLiteral("billing");
        server->answer(QStringLiteral("set dateformat dmy"), TdsReply().resultSet(columns, {row}));
        server->answer(QStringLiteral("select  sc.text from syscomments"),
                       TdsReply().resultSet({{QStringLiteral("text"), TdsType::NVarChar, 4000}},
                                            {{QStringLiteral("create procedure billing.usp_Pay as select 1")}}));
        search(QStringLiteral("usp_Pay"));

        const QList<TdsRequest> requests = sourceRequests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().sql.contains(QStringLiteral("so.uid = coalesce(schema_id(@P2), so.uid)")));
        QCOMPARE(requests.first().parameters.last().value.toString(), QStringLiteral("billing"));
    }

    // Names with a GUID suffix are common. The batch must keep a database name of 60 characters
    // whole: the rows carry it, and the source of a row is read after "USE" of that name. The
    // server is played here: it returns the name as the batch's variable holds it.
    void longDatabaseNameReachesTheRowsAndTheSource()
    {
        const QString database = QStringLiteral("Sales_") + QString(54, QLatin1Char('7'));
        QCOMPARE(database.size(), 60);
        server->setDatabases({QStringLiteral("master"), QStringLiteral("Sales"), database});
        control<QComboBox>("ComboBox1")->addItem(database);
        control<QComboBox>("ComboBox1")->setCurrentIndex(2);
        server->answer(
            QRegularExpression(QStringLiteral("^set dateformat dmy")), [](const TdsRequest &request) {
                const auto declared =
                    QRegularExpression(QStringLiteral(R"(declare @db (sysname|nvarchar\((\d+)\)) = @P\d+)"))
                        .match(request.sql);
                const int width = !declared.hasMatch() ? 0
                                  : declared.captured(1) == QLatin1String("sysname")
                                      ? 128
                                      : declared.captured(2).toInt();
                const QString held = request.parameters.at(1).value.toString().left(width);
                return TdsReply().resultSet(
                    kResultColumns,
                    {{held, QStringLiteral("05.03.2024"), QStringLiteral("Процедура"),
                      QStringLiteral("usp_Pay"), QVariant(), QVariant(), QString(), QVariant()}});
            });
        server->answer(QStringLiteral("select  sc.text from syscomments"),
                       TdsReply().resultSet({{QStringLiteral("text"), TdsType::NVarChar, 4000}},
                                            {{QStringLiteral("create procedure usp_Pay as select 1")}}));
        search(QStringLiteral("usp_Pay"));

        QCOMPARE(dialogs->messages(), QStringList());
        QCOMPARE(grid().currentValue(QStringLiteral("db")).toString(), database);
        const QList<TdsRequest> requests = sourceRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().database, database);
        QCOMPARE(memo1()->toPlainText(), QStringLiteral("create procedure usp_Pay as select 1"));
    }

    void serverErrorReachesTheErrorDisplay()
    {
        server->answer(QStringLiteral("set dateformat dmy"),
                       TdsReply().error(229, QStringLiteral("The SELECT permission was denied on the object 'sysjobs'")));
        search(QStringLiteral("x"));
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().first().contains(QLatin1String("SELECT permission was denied")),
                 qPrintable(dialogs->messages().first()));
    }

    void enterInTheSearchBoxSearches()
    {
        server->answer(QStringLiteral("set dateformat dmy"), TdsReply().resultSet(kResultColumns, {}));
        edit1()->setPlainText(QStringLiteral("abc"));
        edit1()->setFocus();
        QTest::keyClick(edit1(), Qt::Key_Return);
        QCOMPARE(searchRequests().size(), 1);
        QCOMPARE(edit1()->toPlainText(), QStringLiteral("%abc%")); // no line break typed
    }

    void historyStepsThroughSearchedTexts()
    {
        server->answer(QStringLiteral("set dateformat dmy"), TdsReply().resultSet(kResultColumns, {}));
        QAction *back = window->action(QStringLiteral("ToolButton5"));
        QAction *forward = window->action(QStringLiteral("ToolButton6"));
        QVERIFY(!back->isEnabled() && !forward->isEnabled());
        search(QStringLiteral(" first "));
        QVERIFY(!back->isEnabled() && !forward->isEnabled());
        search(QStringLiteral("second%"));
        search(QStringLiteral("third"));
        QVERIFY(back->isEnabled());
        QVERIFY(!window->action(QStringLiteral("N15"))->isEnabled());

        window->action(QStringLiteral("N14"))->trigger();
        QCOMPARE(edit1()->toPlainText(), QStringLiteral("second%"));
        back->trigger();
        QCOMPARE(edit1()->toPlainText(), QStringLiteral("first"));
        QVERIFY(!back->isEnabled() && !window->action(QStringLiteral("N14"))->isEnabled());
        QVERIFY(forward->isEnabled() && window->action(QStringLiteral("N15"))->isEnabled());
        forward->trigger();
        forward->trigger();
        QCOMPARE(edit1()->toPlainText(), QStringLiteral("third"));
        QVERIFY(!forward->isEnabled());
        QCOMPARE(searchRequests().size(), 3); // stepping never searches
    }
};

QTEST_MAIN(TestObjectSearch)
#include "tst_ObjectSearch.moc"
