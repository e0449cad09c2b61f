#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/KindFlags.h"
#include "search/ObjectSearchBatch.h"
#include "support/LinkedServerScript.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"
#include "view/gui/TableView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QVariantList row(const QString &db, const QString &xt, const QString &xn, const QString &parent = {},
                 const QVariant &mainText = u"text"_s)
{
    return {db,         QVariant(), xt,        xn, parent.isEmpty() ? QVariant() : QVariant(parent),
            QVariant(), mainText,   QVariant()};
}

// Field rows as the field list returns them.
TdsReply fieldRows(const QStringList &fields, const QString &table)
{
    QList<QVariantList> rows;
    for (const QString &field : fields)
        rows << QVariantList{u"Sales"_s, QVariant(),           u"Поле таблицы"_s, field,
                             table,      u"Тип данных: int"_s, u"int"_s};
    return TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 128},
                                 {u"crdate"_s, TdsType::VarChar, 30},
                                 {u"xt"_s, TdsType::NVarChar, 40},
                                 {u"xn"_s, TdsType::NVarChar, 128},
                                 {u"parent_table"_s, TdsType::NVarChar, 128},
                                 {u"main_text"_s, TdsType::NVarChar, 4000},
                                 {u"Description"_s, TdsType::NVarChar, 4000}},
                                rows);
}

// The search options of the panel, as one comparable text.
struct PanelState
{
    int scope = 0;
    bool allObjects = false;
    bool exact = false;
    QStringList checkedKinds;
    bool operator==(const PanelState &) const = default;
};

QString describe(const PanelState &s)
{
    return u"scope %1 all %2 exact %3 kinds %4"_s.arg(s.scope)
        .arg(s.allObjects)
        .arg(s.exact)
        .arg(s.checkedKinds.join(u','));
}

} // namespace

Q_DECLARE_METATYPE(PanelState)

// Looking inside a found object from the real main window against the scripted server.
class TestObjectDetails : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> rows;
    LinkedServerAnswers linked;

    view::ResultGrid &grid() const { return view::ResultGrid::of(*window); }
    QTableView *dbgrid1() const { return window->widget<QTableView>(u"DBGrid1"_s); }
    QString cell(int index, const QString &field) const
    {
        return grid().model().dataSet().value(index, field).toString();
    }

    void attach(const QList<QVariantList> &data)
    {
        server->answer(u"select rows"_s, TdsReply().resultSet(resultTableColumns(), data));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({u"select rows"_s});
        grid().setDataSet(rows->open());
        server->clearRequests();
    }

    QPoint cellCentre(int index) const
    {
        return dbgrid1()->visualRect(dbgrid1()->model()->index(index, 3)).center();
    }

    void doubleClick(int index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(dbgrid1()->viewport(), Qt::LeftButton, modifiers, cellCentre(index));
        QTest::mouseDClick(dbgrid1()->viewport(), Qt::LeftButton, modifiers, cellCentre(index));
    }

    void trigger(const QString &name)
    {
        QAction *action = window->action(name);
        action->setEnabled(true);
        action->trigger();
    }

    QList<TdsRequest> requestsContaining(const QString &text) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests())
            if (request.sql.contains(text))
                found << request;
        return found;
    }

    PanelState panel() const
    {
        PanelState s;
        s.scope = window->widget<app::RadioGroup>(u"RadioGroup1"_s)->itemIndex();
        s.allObjects = window->widget<QRadioButton>(u"RadioButton1"_s)->isChecked();
        s.exact = window->widget<QCheckBox>(u"CheckBox1"_s)->isChecked();
        for (const search::KindFlag &flag : search::KindFlags())
            if (window->widget<QCheckBox>(flag.checkBox)->isChecked())
                s.checkedKinds << flag.checkBox;
        return s;
    }

    void setPanel(const PanelState &s)
    {
        window->widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(s.scope);
        window->widget<QCheckBox>(u"CheckBox1"_s)->setChecked(s.exact);
        for (const search::KindFlag &flag : search::KindFlags())
            window->widget<QCheckBox>(flag.checkBox)->setChecked(s.checkedKinds.contains(flag.checkBox));
        window->widget<QRadioButton>(u"RadioButton1"_s)->setChecked(s.allObjects);
        QCOMPARE(panel(), s);
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"master"_s, u"Sales"_s, u"Other"_s});
        // The source of a row that has no text of its own.
        server->answer(u"select  sc.text from syscomments"_s,
                       TdsReply().resultSet({{u"text"_s, TdsType::NVarChar, 4000}}, {}));
        linked = LinkedServerAnswers();
        // The text a click on a linked MySQL table row shows.
        linked.answer(u"MYSRV"_s, u"CHARACTER_SET_NAME"_s,
                      TdsReply().resultSet({{u"a"_s, TdsType::NVarChar, 100}}, {{u""_s}}));
        linked.install(*server);
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->setDatabases({u"master"_s, u"Sales"_s, u"Other"_s}, 1);
        window->SearchSource = u"MSSQL"_s;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        rows.reset();
        closeWindow();
        app::translationDictionary().clear();
    }

    // A plain double click lists the fields of the table, in the row's database; the name is a
    // Unicode parameter; the rows replace the result and a field row offers its value counts.
    void doubleClickListsTheFields()
    {
        server->answer(u"declare @fldname"_s, fieldRows({u"Id"_s, u"Имя"_s}, u"Заказы"_s));
        attach({row(u"Sales"_s, u"Таблица"_s, u"Заказы"_s)});
        window->connection().setCurrentDatabase(u"Other"_s);
        server->clearRequests();
        dbgrid1()->setToolTip(u"hint"_s);

        doubleClick(0);

        const QList<TdsRequest> lists = requestsContaining(u"declare @fldname"_s);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().database, u"Sales"_s);
        QVERIFY2(lists.first().sql.startsWith(u"declare @fldname nvarchar(128) = @"_s),
                 qPrintable(lists.first().sql));
        QVERIFY(
            lists.first().sql.contains(u"left join FieldDescriptions fd on fd.TableName = c.TABLE_NAME"_s));
        QCOMPARE(lists.first().parameters.size(), 2);
        QVERIFY(lists.first().parameters.first().declaredType.startsWith(u"nvarchar"_s, Qt::CaseInsensitive));
        QCOMPARE(lists.first().parameters.first().value.toString(), u"Заказы"_s);
        QCOMPARE(lists.first().parameters[1].value.toString(), QString()); // the row knows no schema
        QCOMPARE(grid().rowCount(), 2);
        QCOMPARE(cell(1, u"xn"_s), u"Имя"_s);
        QCOMPARE(window->statusText(0), u"Найдено объектов: 2"_s);
        QCOMPARE(dbgrid1()->toolTip(), QString());

        QTest::mouseClick(dbgrid1()->viewport(), Qt::LeftButton, {}, cellCentre(1));
        QVERIFY(window->action(u"miTop100"_s)->isVisible());
    }

    void ctrlDoubleClickListsTheIndexes()
    {
        server->answer(u"from sysobjects o join sysindexes i"_s,
                       TdsReply().resultSet(resultTableColumns(), {}));
        attach({row(u"Sales"_s, u"Таблица"_s, u"Orders"_s)});

        doubleClick(0, Qt::ControlModifier);

        const QList<TdsRequest> lists = requestsContaining(u"from sysobjects o join sysindexes i"_s);
        QCOMPARE(lists.size(), 1);
        QVariantList values;
        for (const TdsParameter &p : lists.first().parameters)
            values << p.value;
        QCOMPARE(values, (QVariantList{u"Sales"_s, u"Orders"_s, u""_s}));
        QVERIFY(requestsContaining(u"declare @fldname"_s).isEmpty());
        QCOMPARE(window->statusText(0), u"Найдено объектов: 0"_s);
    }

    // Sales.Orders and dbo.Orders in one database: the lists of a row are of its schema's table,
    // never the columns or indexes of both.
    void listsKeepToTheRowsSchema()
    {
        QList<TdsColumn> columns = resultTableColumns();
        columns.append({u"sch"_s, TdsType::NVarChar, 128});
        QVariantList orders = row(u"Sales"_s, u"Таблица"_s, u"Orders"_s);
        orders.append(u"Sales"_s);
        server->answer(u"select rows"_s, TdsReply().resultSet(columns, {orders}));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({u"select rows"_s});
        grid().setDataSet(rows->open());
        server->answer(u"declare @fldname"_s, fieldRows({u"Id"_s}, u"Orders"_s));
        server->answer(u"from sysobjects o join sysindexes i"_s,
                       TdsReply().resultSet(resultTableColumns(), {}));
        server->clearRequests();

        doubleClick(0);
        const QList<TdsRequest> fields = requestsContaining(u"declare @fldname"_s);
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().parameters.value(1).value.toString(), u"Sales"_s);
        QVERIFY(fields.first().sql.contains(
            u"declare @sch sysname = isnull(nullif(@P2, N''), object_schema_name(object_id(quotename(@fldname))))"_s));
        QVERIFY(
            fields.first().sql.contains(u"  where c.TABLE_NAME = @fldname and c.TABLE_SCHEMA = @sch\r\n"_s));
        QVERIFY(fields.first().sql.endsWith(u"  where TABLE_NAME = @fldname and TABLE_SCHEMA = @sch"_s));

        grid().setDataSet(rows->open());
        trigger(u"N46"_s);
        const QList<TdsRequest> indexes = requestsContaining(u"from sysobjects o join sysindexes i"_s);
        QCOMPARE(indexes.size(), 1);
        QCOMPARE(indexes.first().parameters.value(2).value.toString(), u"Sales"_s);
        QVERIFY(indexes.first().sql.contains(
            u"  and o.uid = schema_id(isnull(nullif(@P3, N''), object_schema_name(object_id(quotename(o.name)))))"_s));
    }

    void doubleClickOnAProcedureOnlySwitchesTheHintOff()
    {
        attach({row(u"Sales"_s, u"Процедура"_s, u"p_orders"_s, {}, u""_s)});
        dbgrid1()->setToolTip(u"hint"_s);
        doubleClick(0);
        QCOMPARE(dbgrid1()->toolTip(), QString());
        QVERIFY(requestsContaining(u"declare @fldname"_s).isEmpty());
        QVERIFY(requestsContaining(u"sysindexes"_s).isEmpty());
        QCOMPARE(grid().rowCount(), 1);
    }

    void doubleClickOnAFileOpensItOnce()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"a.sql"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("select 1");
        file.close();
        window->widget<QLineEdit>(u"Edit3"_s)->setText(dir.path());
        attach(
            {{u"Диск"_s, QVariant(), u"Файл"_s, u"a.sql"_s, QVariant(), QVariant(), QVariant(), QVariant()}});
        doubleClick(0);
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenWithDefaultApplication),
                 QStringList{dir.filePath(u"a.sql"_s)});
        QCOMPARE(grid().rowCount(), 1);
    }

    // The list is opened before it is attached: a failing one leaves the result as it was.
    void failingFieldListKeepsTheRows()
    {
        server->answer(u"declare @fldname"_s,
                       TdsReply().error(208, u"Invalid object name 'INFORMATION_SCHEMA.COLUMNS'."_s));
        attach({row(u"Sales"_s, u"Таблица"_s, u"Orders"_s), row(u"Sales"_s, u"Таблица"_s, u"Items"_s)});
        doubleClick(0);
        QCOMPARE(dialogs->messages().size(), 1);
        QCOMPARE(grid().rowCount(), 2);
        QCOMPARE(cell(1, u"xn"_s), u"Items"_s);
    }

    // Linked lists: the text the linked server receives names the table exactly.
    void linkedFieldAndIndexLists_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("remoteContains");
        QTest::newRow("mysql fields")
            << u"MySQL"_s << false << u"MYSRV"_s
            << u"FROM `INFORMATION_SCHEMA`.`COLUMNS` WHERE CONCAT(`TABLE_SCHEMA`, \".\", `TABLE_NAME`) = \"shop.O''Brien\";"_s;
        QTest::newRow("mysql indexes")
            << u"MySQL"_s << true << u"MYSRV"_s
            << u"`KEY_COLUMN_USAGE` WHERE CONCAT(`TABLE_SCHEMA`, \".\", `TABLE_NAME`) = \"shop.O''Brien\";"_s;
        QTest::newRow("postgres fields")
            << u"Postgres"_s << false << u"PGSRV"_s
            << u"from information_schema.columns where table_name = E'shop.O''''Brien'"_s;
        QTest::newRow("postgres indexes") << u"Postgres"_s << true << u"PGSRV"_s
                                          << u"FROM pg_indexes WHERE tablename = E'shop.O''''Brien'"_s;
    }

    void linkedFieldAndIndexLists()
    {
        QFETCH(QString, source);
        QFETCH(bool, control);
        QFETCH(QString, server);
        QFETCH(QString, remoteContains);
        window->SearchSource = source;
        window->LinkedMySqlServers = u",MYSRV"_s;
        window->LinkedPostgresServer = u"PGSRV"_s;
        linked.answer(server, u"shop."_s, fieldRows({u"a"_s, u"b"_s, u"c"_s}, u"x"_s));
        attach({row(source == u"MySQL"_s ? u"MYSRV"_s : u"shopdb"_s, u"Таблица"_s, u"shop.O'Brien"_s)});

        doubleClick(0, control ? Qt::ControlModifier : Qt::NoModifier);

        const QList<TdsRequest> sent = requestsContaining(u"openquery("_s);
        QVERIFY(!sent.isEmpty());
        const QList<SentOpenQuery> calls = openQueryCalls(sent.last().sql);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().server, server);
        // The remote text as the linked server reads it, after the T-SQL literal is undone.
        QVERIFY2(calls.first().remoteText.contains(QString(remoteContains).replace(u"''"_s, u"'"_s)),
                 qPrintable(calls.first().remoteText));
        QCOMPARE(grid().rowCount(), 3);
        QCOMPARE(window->statusText(0), u"Найдено объектов: 3"_s);
    }

    void failingLinkedIndexListEmptiesTheGrid()
    {
        window->SearchSource = u"MySQL"_s;
        window->LinkedMySqlServers = u",MYSRV"_s;
        linked.answer(u"MYSRV"_s, u"KEY_COLUMN_USAGE"_s,
                      TdsReply().error(7399, u"The OLE DB provider reported an error."_s));
        attach({row(u"MYSRV"_s, u"Таблица"_s, u"shop.orders"_s)});
        doubleClick(0, Qt::ControlModifier);
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().first().contains(u"The OLE DB provider reported an error."_s),
                 qPrintable(dialogs->messages().first()));
        QCOMPARE(grid().rowCount(), 0);
    }

    // "Найти базовую таблицу": the search runs with user tables only, the exact parent name and the
    // row's database; afterwards the options are as they were, also when the search failed.
    void baseTable_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<PanelState>("before");
        QTest::addColumn<bool>("fails");
        const PanelState all{0, true, false, {}};
        const PanelState some{2, false, true, {u"CheckBox5"_s, u"CheckBox4"_s, u"CheckBox21"_s}};
        const PanelState everyBox = [] {
            PanelState s{3, false, false, {}};
            for (const search::KindFlag &flag : search::KindFlags())
                s.checkedKinds << flag.checkBox;
            return s;
        }();
        for (const QString &source : {u"MSSQL"_s, u"MySQL"_s, u"Postgres"_s}) {
            QTest::addRow("%s, all objects", qPrintable(source)) << source << all << false;
            QTest::addRow("%s, some kinds, fails", qPrintable(source)) << source << some << true;
            QTest::addRow("%s, every box", qPrintable(source)) << source << everyBox << false;
        }
    }

    void baseTable()
    {
        QFETCH(QString, source);
        QFETCH(PanelState, before);
        QFETCH(bool, fails);
        window->SearchSource = source;
        const PanelState during{1, false, true, {u"CheckBox9"_s}};
        QStringList seen; // the panel and search text when the search ran
        auto hook = [&] {
            seen << describe(panel()) << window->widget<QPlainTextEdit>(u"Edit1"_s)->toPlainText()
                 << window->widget<QComboBox>(u"ComboBox1"_s)->currentText();
            if (fails)
                throw db::DatabaseError(u"search failed"_s);
        };
        window->MYSQL1Click = hook;
        window->ToolButton37Click = hook;
        if (source == u"MSSQL"_s) {
            server->answer(u"@fstr"_s, fails ? TdsReply().error(1205, u"search failed"_s)
                                             : TdsReply().resultSet(resultTableColumns(), {}));
        }
        attach({row(u"Other"_s, u"Триггер"_s, u"tr_orders"_s, u"shop.Orders"_s)});
        setPanel(before);

        trigger(u"N2"_s);

        QCOMPARE(panel(), before);
        QCOMPARE(dialogs->messages().size(), fails ? 1 : 0);
        const QString table = source == u"MySQL"_s ? u"Orders"_s : u"shop.Orders"_s;
        if (source == u"MSSQL"_s) {
            const QList<TdsRequest> searches = requestsContaining(u"@fstr"_s);
            QCOMPARE(searches.size(), 1);
            QCOMPARE(searches.first().database, u"Other"_s);
            // The options at the moment of the search, as the batch received them.
            const QStringList declarations =
                search::ObjectSearchBatch::DeclarationLines(search::ObjectBatchVariant::SingleDatabase);
            QCOMPARE(searches.first().parameters.size(), declarations.size());
            QVariantMap sent;
            for (qsizetype i = 0; i < declarations.size(); ++i)
                sent.insert(declarations.at(i).section(u':', 1), searches.first().parameters.at(i).value);
            QCOMPARE(sent.value(u"fstr"_s).toString(), table);
            QCOMPARE(sent.value(u"all"_s).toInt(), 0);
            for (const search::KindFlag &flag : search::KindFlags())
                QCOMPARE(sent.value(flag.parameter).toInt(), flag.parameter == u"u"_s ? 1 : 0);
        } else {
            QCOMPARE(seen, (QStringList{describe(during), table, u"Other"_s}));
        }
    }

    void baseTableWithoutAParentChangesNothing()
    {
        bool searched = false;
        window->MYSQL1Click = [&] { searched = true; };
        window->SearchSource = u"MySQL"_s;
        attach({row(u"Sales"_s, u"Процедура"_s, u"p"_s)});
        const PanelState before{2, false, true, {u"CheckBox5"_s}};
        setPanel(before);
        trigger(u"N79"_s);
        QCOMPARE(dialogs->messages(), QStringList{u"У выбранного объекта нет базовой таблицы"_s});
        QVERIFY(!searched);
        QCOMPARE(panel(), before);
    }

    // Values and rows in the table view: SQL Server names as identifiers in the row's database,
    // MySQL names in backticks inside the OPENQUERY text.
    void hundredValuesAndRows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("xt");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("xn");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("expected"); // the SQL Server text, or the remote text
        QTest::newRow("values, sql server")
            << u"miTop100"_s << u"Поле таблицы"_s << u"Other"_s << u"a]b"_s << u"x; drop table y"_s
            << u"Select top 100 [a]]b], count(*) [Количество записей] from [x; drop table y] group by [a]]b] order by 2 desc"_s;
        QTest::newRow("rows, sql server")
            << u"ToolButton8"_s << u"Таблица"_s << u"Other"_s << u"x; drop table y"_s << QString()
            << u"select top 100 * from [x; drop table y]"_s;
        QTest::newRow("values, mysql")
            << u"N33"_s << u"Поле таблицы"_s << u"MYSRV"_s << u"na`me"_s << u"shop.ord'ers"_s
            << u"SELECT `na``me`, count(*) `K-BO` from `shop`.`ord'ers` group by `na``me` order by 2 desc LIMIT 100;"_s;
        QTest::newRow("rows, mysql") << u"N30"_s << u"Таблица"_s << u"MYSRV"_s << u"shop.ord'ers"_s
                                     << QString() << u"SELECT * FROM `shop`.`ord'ers` LIMIT 100;"_s;
    }

    void hundredValuesAndRows()
    {
        QFETCH(QString, action);
        QFETCH(QString, xt);
        QFETCH(QString, db);
        QFETCH(QString, xn);
        QFETCH(QString, parent);
        QFETCH(QString, expected);
        window->LinkedMySqlServers = u",MYSRV"_s;
        const TdsReply values = TdsReply().resultSet(
            {{u"v"_s, TdsType::NVarChar, 50}, {u"n"_s, TdsType::Int}}, {{u"a"_s, 3}, {u"b"_s, 1}});
        server->answer(u"top 100"_s, values);
        linked.answer(u"MYSRV"_s, u"LIMIT 100"_s, values);
        attach({row(db, xt, xn, parent)});
        window->connection().setCurrentDatabase(u"Sales"_s);
        server->clearRequests();

        trigger(action);

        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        const QList<TdsRequest> sent = server->requests();
        QVERIFY(!sent.isEmpty());
        if (db == u"MYSRV"_s) {
            const QList<SentOpenQuery> calls = openQueryCalls(sent.last().sql);
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().server, u"MYSRV"_s);
            QCOMPARE(calls.first().remoteText, expected);
        } else {
            QCOMPARE(sent.last().sql, expected);
            QCOMPARE(sent.last().database, u"Other"_s);
        }
        view::TableView &table = view::TableView::of(*window);
        QVERIFY(table.view()->isVisible());
        QCOMPARE(table.view()->model()->rowCount(), 2);
        if (action == u"miTop100"_s || action == u"N33"_s)
            QCOMPARE(table.view()->columnWidth(0), 400);
    }
};

QTEST_MAIN(TestObjectDetails)
#include "tst_ObjectDetails.moc"
