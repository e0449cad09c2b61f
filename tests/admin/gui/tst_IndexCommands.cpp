#include "admin/IndexMaintenanceSql.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/ShownColours.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QRegularExpression exactly(const QStringList &lines)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(lines.join(u"\r\n"_s)) + u"$"_s);
}

} // namespace

class TestIndexCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    view::TableView &table() const { return view::TableView::of(*window); }
    QTextEdit *memo() const { return window->widget<QTextEdit>(u"Memo1"_s); }
    void trigger(const QString &name) { window->action(name)->trigger(); }
    int requestsFor(const QStringList &lines) const
    {
        int n = 0;
        for (const TdsRequest &request : server->requests())
            n += request.sql == lines.join(u"\r\n"_s) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"work"_s, u"a]b"_s});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString(u"work"_s));
        window->setDatabases({u"work"_s, u"a]b"_s}, 1);
        view::ContentPane::of(*window).showText(u"select 1"_s);
    }

    void cleanup()
    {
        closeWindow();
    }

    void analysis_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("menu") << u"N24"_s;
        QTest::newRow("button") << u"ToolButton32"_s;
    }

    // The batch reaches the server as built, for the selected database; the rows show with their
    // types' values, the titles as sent, the designed widths.
    void analysis()
    {
        QFETCH(QString, action);
        const QStringList batch = admin::IndexAnalysisQuery(u"a]b"_s);
        const QList<TdsColumn> columns{
            {u"База данных"_s, TdsType::NVarChar, 128},
            {u"Таблица"_s, TdsType::NVarChar, 128},
            {u"Индекс"_s, TdsType::NVarChar, 128},
            {u"Тип"_s, TdsType::NVarChar, 25},
            {u"Тип размещения"_s, TdsType::NVarChar, 60},
            {u"Ср.фрагментация, %"_s, TdsType::Decimal, 0, 14, 2},
            {u"Фрагментов"_s, TdsType::BigInt},
            {u"Ср.размер фрагм.,стр."_s, TdsType::Decimal, 0, 14, 2},
            {u"Страниц"_s, TdsType::BigInt},
        };
        server->answer(
            exactly(batch),
            TdsReply()
                .resultSet(columns, {{u"a]b"_s, u"Заказы"_s, u"IX_ON_Date"_s, u"Некластеризованный индекс"_s,
                                      u"IN_ROW_DATA"_s, u"99.99"_s, 5000000000LL, u"1.00"_s, 12345678901LL},
                                     {u"a]b"_s, u"Журнал"_s, QVariant(), u"Куча"_s, u"IN_ROW_DATA"_s,
                                      u"0.01"_s, 1LL, u"3.50"_s, 7LL},
                                     {u"a]b"_s, u"Docs"_s, u"XML_1"_s, QVariant(), u"LOB_DATA"_s, u"30.00"_s,
                                      3LL, u"2.00"_s, 6LL}})
                .info(8153, u"Warning: Null value is eliminated by an aggregate or other SET operation."_s));
        trigger(action);
        QCOMPARE(requestsFor(batch), 1);
        QVERIFY(view::IsTableViewShown(*window));
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        const auto &model = table().model();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), u"Ср.фрагментация, %"_s);
        QCOMPARE(model.data(model.index(0, 5)).toString(), u"99.99"_s);
        QCOMPARE(model.data(model.index(0, 8)).toString(), u"12345678901"_s);
        QCOMPARE(model.data(model.index(1, 2)).toString(), QString());
        QCOMPARE(model.data(model.index(2, 3)).toString(), QString());
        // designed widths, widened where a title needs more
        const QHeaderView *titles = table().view()->horizontalHeader();
        for (int column : {0, 1, 2, 7, 8})
            QCOMPARE(table().view()->columnWidth(column), std::max(100, titles->sectionSizeHint(column)));
        QCOMPARE(window->connection().currentDatabase(), u"a]b"_s);
    }

    // A refusal names the right the report needs, the server's text below, and keeps the text view.
    void refusal()
    {
        const QString refusal =
            u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s;
        server->answer(QRegularExpression(u"sys.dm_db_missing_index_groups"_s),
                       TdsReply().error(300, refusal, 14));
        trigger(u"N67"_s);
        QCOMPARE(dialogs->messages(),
                 QStringList{app::QueryErrorMessage(
                     u"DatabaseError"_s, u"Для этого отчёта нужно право VIEW SERVER STATE, которого нет у "
                                         u"вашего имени входа.\r\nОтвет сервера: "_s +
                                             refusal)});
        QVERIFY(!view::IsTableViewShown(*window));
        QCOMPARE(memo()->toPlainText(), u"select 1"_s);
    }

    void advice()
    {
        const QStringList batch = admin::MissingIndexQuery(u"a]b"_s);
        const QString longStatement =
            u"Create NonClustered Index [IX_Order Details_missing_7] On [a]]b].[dbo].[Order Details] ("_s +
            QString(9000, u'c') + u");"_s;
        const QList<TdsColumn> columns{
            {u"DBName"_s, TdsType::NVarChar, 128},
            {u"Affected_table"_s, TdsType::NVarChar, 128},
            {u"K"_s, TdsType::Int},
            {u"Keys"_s, TdsType::NVarCharMax},
            {u"include"_s, TdsType::NVarCharMax},
            {u"sql_statement"_s, TdsType::NVarCharMax},
            {u"user_seeks"_s, TdsType::BigInt},
            {u"user_scans"_s, TdsType::BigInt},
            {u"est_impact"_s, TdsType::BigInt},
            {u"avg_user_impact"_s, TdsType::Float},
            {u"last_user_seek"_s, TdsType::DateTime},
            {u"SecondsUptime"_s, TdsType::Int},
        };
        server->answer(
            exactly(batch),
            TdsReply().resultSet(columns, {{u"a]b"_s, u"Order Details"_s, 3, u"[a], [b],[c]"_s, QString(),
                                            longStatement, 10LL, 2LL, 1140LL, 95.5, QVariant(), 3600}}));
        trigger(u"ToolButton34"_s);
        QCOMPARE(requestsFor(batch), 1);
        QVERIFY(view::IsTableViewShown(*window));
        const auto &model = table().model();
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), u"sql_statement"_s);
        QCOMPARE(model.data(model.index(0, 5)).toString(), longStatement);
        QCOMPARE(model.data(model.index(0, 10)).toString(), QString());
        const QList<int> widths{100, 100, 30, 300, 350, 350, 80};
        // Designed widths, widened for the titles and the cells (a long statement up to a limit).
        const QHeaderView *titles = table().view()->horizontalHeader();
        const int widest = std::max(400, table().view()->viewport()->width() / 2);
        for (int column = 0; column < widths.size(); ++column) {
            const int cells = static_cast<QAbstractItemView *>(table().view())->sizeHintForColumn(column);
            QCOMPARE(table().view()->columnWidth(column),
                     std::max({widths[column], titles->sectionSizeHint(column), std::min(widest, cells)}));
        }
    }

    void script()
    {
        const QStringList batch = admin::IndexOptimizationQuery(u"a]b"_s);
        const QString sql =
            u"\r\n\tALTER INDEX [IX_ON_Date] ON [dbo].[a]]b] REBUILD WITH (SORT_IN_TEMPDB = ON);\r\n\t"
            u"\r\n\tALTER INDEX [PK_ONLINE] ON [ONLINE].[Orders] reorganize;\r\n\t"_s;
        server->answer(exactly(batch), TdsReply().resultSet({{u"sql"_s, TdsType::NVarCharMax}}, {{sql}}));
        trigger(u"ToolButton33"_s);
        QCOMPARE(requestsFor(batch), 1);
        QVERIFY(dialogs->messages().isEmpty());
        QVERIFY(!view::IsTableViewShown(*window));
        QCOMPARE(memo()->toPlainText(),
                 u"\n\tALTER INDEX [IX_ON_Date] ON [dbo].[a]]b] REBUILD WITH (SORT_IN_TEMPDB = ON);\n\t"
                 u"\n\tALTER INDEX [PK_ONLINE] ON [ONLINE].[Orders] reorganize;\n\t"_s);
        QCOMPARE(TextsShownIn(*memo()->document(), QColor(Qt::blue)),
                 (QStringList{u"ALTER INDEX"_s, u"ON"_s, u"REBUILD WITH"_s, u"ON"_s, u"ALTER INDEX"_s,
                              u"ON"_s, u"reorganize"_s}));
    }

    // The script in the pane, run with the query command, reaches the server as the server wrote it.
    void scriptRunsUnchanged()
    {
        const QString sql =
            u"\r\n\tALTER INDEX [IX_ON_Date] ON [dbo].[a]]b] REBUILD WITH (SORT_IN_TEMPDB = ON);\r\n\t"
            u"\r\n\tALTER INDEX [PK_ONLINE] ON [ONLINE].[Orders] REORGANIZE;\r\n\t"_s;
        server->answer(exactly(admin::IndexOptimizationQuery(u"a]b"_s)),
                       TdsReply().resultSet({{u"sql"_s, TdsType::NVarCharMax}}, {{sql}}));
        server->answer(QRegularExpression(u"^\\s*ALTER INDEX"_s), TdsReply().rowCount(0));
        trigger(u"N25"_s);
        server->clearRequests();
        dialogs->queueAnswer(true);
        trigger(u"ToolButton7"_s);
        QStringList sent;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(u"ALTER INDEX"_s))
                sent << request.sql;
        }
        // the query command adds only its own row-count line after the text
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].left(sql.size()), sql);
        QVERIFY2(!sent[0].mid(sql.size()).contains(u"INDEX"_s), qPrintable(sent[0].mid(sql.size())));
    }

    void nothingToOptimise_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NULL") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
    }

    void nothingToOptimise()
    {
        QFETCH(QVariant, value);
        server->answer(exactly(admin::IndexOptimizationQuery(u"a]b"_s)),
                       TdsReply().resultSet({{u"sql"_s, TdsType::NVarCharMax}}, {{value}}));
        trigger(u"N25"_s);
        QCOMPARE(dialogs->messages(), QStringList{u"Все индексы оптимизированны!"_s});
        QCOMPARE(memo()->toPlainText(), u"select 1"_s);
    }

    // A scan that takes long is stopped with Esc: the server gets the attention, the status line
    // says so, no error box; the next command runs.
    void stopWithEscape()
    {
        const QStringList batch = admin::IndexOptimizationQuery(u"a]b"_s);
        server->answer(exactly(batch), TdsReply().delay(5000).resultSet(
                                           {{u"sql"_s, TdsType::NVarCharMax}},
                                           {{u"\r\n\tALTER INDEX [i] ON [dbo].[t] REORGANIZE;"_s}}));
        window->show();
        const int attentions = server->attentionCount();
        QElapsedTimer started;
        started.start();
        QTimer watcher;
        bool pressed = false;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (!pressed && requestsFor(batch) == 1 && window->serverBusy()) {
                pressed = true;
                QTest::keyClick(window.get(), Qt::Key_Escape);
            }
        });
        watcher.start(50);
        trigger(u"ToolButton33"_s);
        watcher.stop();
        QVERIFY(pressed);
        QVERIFY2(started.elapsed() < 4000, qPrintable(QString::number(started.elapsed())));
        QCOMPARE(server->attentionCount(), attentions + 1);
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(window->statusText(0), app::CancelledStatusText());
        QCOMPARE(memo()->toPlainText(), u"select 1"_s);

        server->clearAnswers();
        server->answer(exactly(batch),
                       TdsReply().resultSet({{u"sql"_s, TdsType::NVarCharMax}}, {{QVariant()}}));
        trigger(u"N25"_s);
        QCOMPARE(dialogs->messages(), QStringList{u"Все индексы оптимизированны!"_s});
    }
};

QTEST_MAIN(TestIndexCommands)
#include "tst_IndexCommands.moc"
