#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "support/XlsxReader.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/TableView.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

// Grids into workbooks from the window: the file chosen, the layout of the sheet as it is read
// back, and the file handed to the desktop to open.
class TestWorkbookExportCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;

    db::ResultSet fetch(const QString &sql, const TdsReply &reply)
    {
        server->answer(sql, reply);
        db::Query query(window->connection());
        query.setSql({sql});
        return query.open();
    }

    void trigger(const QString &action)
    {
        window->action(action)->setEnabled(true);
        window->action(action)->trigger();
    }

    QStringList opened() const { return dialogs->texts(app::DialogRequest::OpenWithDefaultApplication); }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        files = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        closeWindow();
        files.reset();
        app::translationDictionary().clear();
    }

    void cancelWritesNothing()
    {
        view::ResultGrid::of(*window).setDataSet(
            fetch(u"select rows"_s, TdsReply().resultSet(resultTableColumns(), {})));
        dialogs->queueAnswer(QString());
        trigger(u"ToolButton19"_s);
        QCOMPARE(dialogs->texts(app::DialogRequest::SaveFile).size(), 1);
        QVERIFY(opened().isEmpty());
        QVERIFY(QDir(files->path()).isEmpty());
    }

    // The search result: the sheet named after the search text (made valid), the grid's titles
    // from B1, widths B-H, rows in the order of the title sorted on, NULL empty, numbers as
    // numbers, main_text left out.
    void resultGridInItsOrder()
    {
        view::ResultGrid &grid = view::ResultGrid::of(*window);
        grid.setDataSet(
            fetch(u"select rows"_s,
                  TdsReply().resultSet(resultTableColumns(),
                                       {{u"Sales"_s, u"05.03.2024"_s, u"Таблица"_s, u"Orders"_s, QVariant(),
                                         12, u"hidden text"_s, u"Заказы"_s},
                                        {u"Stock"_s, u"01.02.2023"_s, u"Процедура"_s, u"Add_Order"_s,
                                         QVariant(), QVariant(), u"create procedure"_s, QVariant()}})));
        grid.DBGrid1TitleClick(3); // by name: Add_Order first
        window->widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(u"%Orders:2024%"_s);
        const QString chosen = files->filePath(u"search"_s);
        dialogs->queueAnswer(chosen);
        trigger(u"Excel1"_s);

        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(opened(), QStringList{chosen + u".xlsx"_s});
        const XlsxSheet sheet = ReadXlsxSheet(chosen + u".xlsx"_s);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.name, u"%Orders_2024%"_s);
        const QStringList titles{u"База данных"_s,
                                 u"Дата созд."_s,
                                 u"Тип объекта"_s,
                                 u"Имя объекта"_s,
                                 u"Имя таблицы (для триггеров, индексов, ограничений, дефолтов и пр.)"_s,
                                 u"К-во записей"_s,
                                 u"Описание"_s};
        const QList<int> widths{20, 10, 30, 30, 30, 10, 100};
        for (int c = 0; c < titles.size(); ++c) {
            const QString column = QString(QChar(u'B' + c));
            QCOMPARE(sheet.cells.value(column + u'1').value, titles[c]);
            QCOMPARE(int(sheet.widths.value(c + 2)), widths[c]);
        }
        QVERIFY(!sheet.cells.contains(u"I1"_s));
        QCOMPARE(sheet.rowCount, 3);
        QCOMPARE(sheet.cells.value(u"E2"_s).value, u"Add_Order"_s);
        QCOMPARE(sheet.cells.value(u"C2"_s).value, u"01.02.2023"_s);
        QVERIFY(!sheet.cells.contains(u"G2"_s) && !sheet.cells.contains(u"H2"_s) &&
                !sheet.cells.contains(u"F2"_s));
        QCOMPARE(sheet.cells.value(u"E3"_s).value, u"Orders"_s);
        QCOMPARE(sheet.cells.value(u"G3"_s).type, QString()); // a number cell
        QCOMPARE(sheet.cells.value(u"G3"_s).value, u"12"_s);
        QCOMPARE(sheet.cells.value(u"H3"_s).value, u"Заказы"_s);
        for (const XlsxCell &cell : sheet.cells)
            QVERIFY(!cell.value.contains(u"hidden text"_s) && !cell.value.contains(u"create procedure"_s));
    }

    // The save dialog adds the suffix to a name typed without one, so that its own question covers
    // an existing workbook of that name. A name whose other suffix the dialog keeps ("report.v2")
    // gets ".xlsx" afterwards, and a workbook of that name is replaced only after the question.
    void existingWorkbookIsReplacedOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }

    void existingWorkbookIsReplacedOnlyWhenAsked()
    {
        QFETCH(bool, replace);
        view::TableView::of(*window).show(
            fetch(u"select one"_s, TdsReply().resultSet({{u"a"_s, TdsType::Int}}, {{1}})));
        const QString existing = files->filePath(u"report.v2.xlsx"_s);
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old workbook");
        old.close();
        dialogs->queueAnswer(files->filePath(u"report.v2"_s));
        dialogs->queueAnswer(replace);
        dialogs->queueAnswer(true); // opened
        trigger(u"Excel2"_s);

        const QList<app::DialogRequest> asked = dialogs->requests();
        QCOMPARE(asked.value(0).kind, app::DialogRequest::SaveFile);
        QCOMPARE(asked.value(0).defaultSuffix, u"xlsx"_s);
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation),
                 QStringList{u"Файл "_s + existing + u" уже существует. Заменить его?"_s});
        QCOMPARE(opened(), replace ? QStringList{existing} : QStringList{});
        const XlsxSheet sheet = ReadXlsxSheet(existing);
        QCOMPARE(sheet.error.isEmpty(), replace);
    }

    // A field list has no `rows`: each value still lands under its own title.
    void fieldList()
    {
        view::ResultGrid::of(*window).setDataSet(fetch(
            u"select fields"_s, TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 128},
                                                      {u"crdate"_s, TdsType::VarChar, 30},
                                                      {u"xt"_s, TdsType::NVarChar, 40},
                                                      {u"xn"_s, TdsType::NVarChar, 400},
                                                      {u"parent_table"_s, TdsType::NVarChar, 128},
                                                      {u"main_text"_s, TdsType::NVarChar, 400},
                                                      {u"Description"_s, TdsType::NVarChar, 400}},
                                                     {{u"Sales"_s, QVariant(), u"Поле таблицы"_s, u"Amount"_s,
                                                       u"Orders"_s, u"decimal(10,2)"_s, u"Сумма"_s}})));
        const QString chosen = files->filePath(u"fields.xlsx"_s);
        dialogs->queueAnswer(chosen);
        trigger(u"ToolButton19"_s);
        const XlsxSheet sheet = ReadXlsxSheet(chosen);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.name, u"Результат запроса"_s); // an empty search text
        QCOMPARE(sheet.cells.value(u"F2"_s).value, u"Orders"_s);
        QVERIFY(!sheet.cells.contains(u"G2"_s));
        QCOMPARE(sheet.cells.value(u"H2"_s).value, u"Сумма"_s);
    }

    // The table view: its field names from B1 on, a long text cut and counted in the status line,
    // and a workbook that the desktop cannot open named in a message.
    void tableView()
    {
        const QString longText = QString(40000, u'x');
        view::TableView::of(*window).show(fetch(
            u"select five"_s,
            TdsReply().resultSet({{u"a"_s, TdsType::Int},
                                  {u"b"_s, TdsType::NVarChar, 10},
                                  {u"c"_s, TdsType::NVarCharMax},
                                  {u"d"_s, TdsType::DateTime},
                                  {u"e"_s, TdsType::Decimal, 0, 10, 2}},
                                 {{1, u"x"_s, longText, QDateTime(QDate(2024, 3, 5), QTime()), u"1.50"_s}})));
        QVERIFY(window->action(u"Excel2"_s)->isEnabled());
        const QString chosen = files->filePath(u"view.XLSX"_s);
        dialogs->queueAnswer(chosen);
        dialogs->queueAnswer(false); // the desktop cannot open it
        window->action(u"Excel2"_s)->trigger();

        QCOMPARE(opened(), QStringList{chosen});
        QCOMPARE(dialogs->messages(), QStringList{u"Книга сохранена, но открыть её не удалось: "_s + chosen});
        QCOMPARE(window->statusText(0), u"Тексты, обрезанные до 32767 символов: 1"_s);
        const XlsxSheet sheet = ReadXlsxSheet(chosen);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.name, u"Результат запроса"_s);
        for (const QString &title : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
            QCOMPARE(sheet.cells.value(QString(QChar(u'B' + (title[0].unicode() - u'a'))) + u'1').value,
                     title);
        QVERIFY(!sheet.cells.contains(u"G1"_s));
        QCOMPARE(sheet.cells.value(u"D2"_s).value.size(), 32767);
        QCOMPARE(sheet.cells.value(u"E2"_s).value.toDouble(), 45356.0);
        QCOMPARE(sheet.cells.value(u"F2"_s).value.toDouble(), 1.5);
    }
};

QTEST_MAIN(TestWorkbookExportCommands)
#include "tst_WorkbookExportCommands.moc"
