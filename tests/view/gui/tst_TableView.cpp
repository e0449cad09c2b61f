#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QBrush>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace testsupport;

class TestTableView : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> query;
    int reports = 0;

    view::TableView &table() const { return view::TableView::of(*window); }

    // A report as the other commands show one: query text, open, attach, switch to the table.
    void showReport(const QList<TdsColumn> &columns, const QList<QVariantList> &rows)
    {
        // Each report its own text: the first scripted answer that matches wins.
        const QString sql = QStringLiteral("select report %1").arg(++reports);
        server->answer(sql, TdsReply().resultSet(columns, rows));
        query = std::make_unique<db::Query>(window->connection());
        query->setSql({sql});
        table().show(query->open());
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
    }

    void cleanup()
    {
        query.reset();
        closeWindow();
    }

    void showsAnyDataSetAndSortsByBracketedTitles()
    {
        QVERIFY(!view::IsTableViewShown(*window));
        table().DBGrid2TitleClick(0); // no data set: nothing happens
        showReport({{QStringLiteral("spid"), TdsType::Int},
                    {QStringLiteral("Тип размещения"), TdsType::NVarChar, 60}},
                   {{1, QStringLiteral("b")}, {2, QStringLiteral("a")}, {3, QStringLiteral("c")}});
        QVERIFY(view::IsTableViewShown(*window));
        QVERIFY(window->action(QStringLiteral("N38"))->isChecked());
        QTableView *grid = table().view();
        QCOMPARE(grid->model()->columnCount(), 2);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Тип размещения"));

        table().DBGrid2TitleClick(1);
        QCOMPARE(table().model().sortText(), QStringLiteral("[Тип размещения] ASC"));
        QCOMPARE(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("a"));
        table().DBGrid2TitleClick(1);
        QCOMPARE(table().model().sortText(), QStringLiteral("[Тип размещения] DESC"));
        QVERIFY(table().model().headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        table().DBGrid2TitleClick(0);
        QCOMPARE(table().model().sortText(), QStringLiteral("[spid] ASC"));
        QVERIFY(!table().model().headerData(1, Qt::Horizontal, Qt::FontRole).isValid());

        view::switch2text(*window);
        QVERIFY(!view::IsTableViewShown(*window));
        QVERIFY(table().hasDataSet()); // the rows stay attached
    }

    void suspendedCellsAreWhiteOnRed()
    {
        showReport(
            {{QStringLiteral("status"), TdsType::NVarChar, 30}},
            {{QStringLiteral("  SUSPENDED ")}, {QStringLiteral("suspended")}, {QStringLiteral("running")}});
        QAbstractItemModel *model = table().view()->model();
        QCOMPARE(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(255, 0, 0));
        QCOMPARE(model->data(model->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::white));
        QVERIFY(!model->data(model->index(1, 0), Qt::BackgroundRole).isValid());
        QVERIFY(!model->data(model->index(2, 0), Qt::BackgroundRole).isValid());
    }

    void f1OpensTheWebLinkOfTheTenthColumn()
    {
        QList<TdsColumn> columns;
        for (int i = 0; i < 10; ++i)
            columns << TdsColumn{QStringLiteral("c%1").arg(i), TdsType::NVarChar, 200};
        QVariantList link(10, QStringLiteral("x"));
        link[9] = QStringLiteral("https://example.invalid/wait/PAGEIOLATCH_SH");
        QVariantList plain(10, QStringLiteral("x"));
        QVariantList file(10, QStringLiteral("x"));
        file[9] = QStringLiteral("file:///etc/passwd?http");
        showReport(columns, {link, plain, file});
        QTableView *grid = table().view();

        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyRelease(grid, Qt::Key_F2);
        QVERIFY(dialogs->requests().isEmpty());
        QTest::keyRelease(grid, Qt::Key_F1);
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenAddress),
                 QStringList{QStringLiteral("https://example.invalid/wait/PAGEIOLATCH_SH")});
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyRelease(grid, Qt::Key_F1);
        grid->setCurrentIndex(grid->model()->index(2, 0));
        QTest::keyRelease(grid, Qt::Key_F1); // not a web address
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenAddress),
                 QStringList{QStringLiteral("https://example.invalid/wait/PAGEIOLATCH_SH")});

        showReport({{QStringLiteral("a"), TdsType::NVarChar, 200}}, {{QStringLiteral("http://x")}});
        QTest::keyRelease(table().view(), Qt::Key_F1); // fewer than ten columns
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenAddress).size(), 1);
        QCOMPARE(dialogs->requests().size(), 1);
    }

    // Stopping a process or a drill-down acts on the current record: after a sort it must be the
    // record the user sees selected.
    void sortKeepsTheSelectedRecordCurrent()
    {
        showReport(
            {{QStringLiteral("spid"), TdsType::Int}, {QStringLiteral("status"), TdsType::NVarChar, 30}},
            {{51, QStringLiteral("sleeping")},
             {52, QStringLiteral("runnable")},
             {53, QStringLiteral("background")}});
        QTableView *grid = table().view();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // (title clicked, row where spid 51 is shown then): status ASC, spid ASC, status ASC, status DESC
        for (const auto &[column, row] :
             {std::pair{1, 2}, std::pair{0, 0}, std::pair{1, 2}, std::pair{1, 0}}) {
            table().DBGrid2TitleClick(column);
            QCOMPARE(grid->currentIndex().row(), row);
            QVERIFY(grid->selectionModel()->isRowSelected(row, {}));
            QCOMPARE(table().model().resultSet().recordNo(), row);
            QCOMPARE(table().model().resultSet().field(QStringLiteral("spid")), QVariant(51));
        }
    }

    // Money and quantities exactly as the server gave them, ordered by their value.
    void decimalsShownExactlyAndSortedByValue()
    {
        showReport({{QStringLiteral("amount"), TdsType::Decimal, 0, 19, 4},
                    {QStringLiteral("quantity"), TdsType::Decimal, 0, 10, 2},
                    {QStringLiteral("price"), TdsType::Money}},
                   {{QStringLiteral("123456789012345.6789"), QStringLiteral("50000000.00"),
                     QStringLiteral("-1234.5678")},
                    {QStringLiteral("-5.0000"), QStringLiteral("9.99"), QStringLiteral("50000000.0000")},
                    {QStringLiteral("20.5000"), QStringLiteral("-100.00"), QStringLiteral("0.0100")},
                    {QVariant(), QVariant(), QVariant()}});
        QAbstractItemModel *model = table().view()->model();
        const auto column = [&](int c) {
            QStringList texts;
            for (int row = 0; row < model->rowCount(); ++row)
                texts << model->data(model->index(row, c)).toString();
            return texts;
        };
        QCOMPARE(column(0), (QStringList{QStringLiteral("123456789012345.6789"), QStringLiteral("-5.0000"),
                                         QStringLiteral("20.5000"), QString()}));
        QCOMPARE(column(1), (QStringList{QStringLiteral("50000000.00"), QStringLiteral("9.99"),
                                         QStringLiteral("-100.00"), QString()}));
        QCOMPARE(column(2), (QStringList{QStringLiteral("-1234.5678"), QStringLiteral("50000000.0000"),
                                         QStringLiteral("0.0100"), QString()}));

        table().DBGrid2TitleClick(0);
        QCOMPARE(column(0), (QStringList{QString(), QStringLiteral("-5.0000"), QStringLiteral("20.5000"),
                                         QStringLiteral("123456789012345.6789")}));
        table().DBGrid2TitleClick(1);
        QCOMPARE(column(1), (QStringList{QString(), QStringLiteral("-100.00"), QStringLiteral("9.99"),
                                         QStringLiteral("50000000.00")}));
        table().DBGrid2TitleClick(2);
        table().DBGrid2TitleClick(2);
        QCOMPARE(column(2), (QStringList{QStringLiteral("50000000.0000"), QStringLiteral("0.0100"),
                                         QStringLiteral("-1234.5678"), QString()}));
    }
};

QTEST_MAIN(TestTableView)
#include "tst_TableView.moc"
