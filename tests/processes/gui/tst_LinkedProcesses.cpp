#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "processes/LinkedProcessesSql.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString kMySqlList = u"where SRV_PRODUCT = 'MySQL'"_s;
const QString kPostgresList = u"where SRV_NAME like 'Postgre%'"_s;

TdsReply serverList(const QStringList &names)
{
    QList<QVariantList> rows;
    for (const QString &name : names)
        rows << QVariantList{name};
    return TdsReply().rowCount(names.size()).resultSet({{u"SRV_NAME"_s, TdsType::VarChar, 200}}, rows);
}

// A linked server that cannot be reached: the provider's reason comes first as a message of
// severity 0, then the error that only names the provider.
TdsReply unreachable(const QString &server)
{
    return TdsReply()
        .info(7412,
              u"OLE DB provider \"MSDASQL\" for linked server \"%1\" returned message \"Can't connect to "
              u"server on 'db1' (111)\"."_s.arg(server))
        .error(7303, u"Cannot initialize the data source object of OLE DB provider \"MSDASQL\" for linked "
                     u"server \"%1\"."_s.arg(server));
}

} // namespace

class TestLinkedProcesses : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    view::TableView &table() const { return view::TableView::of(*window); }
    void trigger(const QString &name) { window->action(name)->trigger(); }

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
        closeWindow();
    }

    void noLinkedServerSendsNothingMore_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("MySQL") << u"MySQL2"_s << u"На сервере нет связанных серверов MySQL."_s;
        QTest::newRow("PostgreSQL") << u"POSTGRES2"_s << u"На сервере нет связанных серверов POSTGRES."_s;
    }

    void noLinkedServerSendsNothingMore()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        server->answer(u"exec sp_linkedservers"_s, serverList({}));
        trigger(command);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(dialogs->texts(app::DialogRequest::Information), QStringList{message});
        QVERIFY(!view::IsTableViewShown(*window));
    }

    void mySqlProcessesOfTheListedServers()
    {
        app::IniFile(app::AppPaths::settingsFilePath())
            .writeString(u"Settings"_s, u"ExcludedLinkedServer"_s, u"old"_s);
        server->answer(kMySqlList, serverList({u"my1"_s}));
        server->answer(u"PROCESSLIST"_s,
                       TdsReply().resultSet({{u"db"_s, TdsType::VarChar, 3},
                                             {u"ID"_s, TdsType::BigInt},
                                             {u"USER"_s, TdsType::VarChar, 32},
                                             {u"HOST"_s, TdsType::VarChar, 64},
                                             {u"DB"_s, TdsType::VarChar, 64},
                                             {u"COMMAND"_s, TdsType::VarChar, 16},
                                             {u"TIME"_s, TdsType::Int},
                                             {u"STATE"_s, TdsType::VarChar, 64},
                                             {u"INFO"_s, TdsType::VarCharMax}},
                                            {{u"my1"_s, 7LL, u"app"_s, u"10.0.0.5:51234"_s, u"shop"_s,
                                              u"Query"_s, 3, u"executing"_s, u"SELECT * FROM orders"_s}}));
        trigger(u"MySQL2"_s);

        const QList<TdsRequest> requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests[0].sql.contains(u"and SRV_NAME<>'old'"_s));
        QCOMPARE(requests[1].sql, processes::MySqlProcessesQuery({u"my1"_s}).join(u"\r\n"_s));
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table().model().headerData(2, Qt::Horizontal).toString(), u"USER"_s);
        QCOMPARE(table().model().data(table().model().index(0, 2)).toString(), u"app"_s);
        for (int column = 0; column < 5; ++column)
            QCOMPARE(table().view()->columnWidth(column), 100);
    }

    void postgresProcessesOfThreeServers()
    {
        server->answer(kPostgresList, serverList({u"Postgre1"_s, u"Postgre'2]"_s, u"PostgreSQL3"_s}));
        server->answer(u"pg_stat_activity"_s,
                       TdsReply().resultSet({{u"datname"_s, TdsType::VarChar, 11}, {u"PID"_s, TdsType::Int}},
                                            {{u"Postgre1"_s, 100}}));
        trigger(u"POSTGRES2"_s);
        QCOMPARE(server->requests().size(), 2);
        const QString sql = server->requests()[1].sql;
        QCOMPARE(sql, processes::PostgresProcessesQuery({u"Postgre1"_s, u"Postgre'2]"_s, u"PostgreSQL3"_s})
                          .join(u"\r\n"_s));
        QCOMPARE(sql.count(u"UNION ALL"_s), 2);
        QVERIFY(view::IsTableViewShown(*window));
    }

    // The provider's reason, which the server sends before its error, is part of the message.
    void unreachableServerShowsTheProvidersReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("postgres");
        QTest::newRow("MySQL") << u"MySQL2"_s << kMySqlList << u"PROCESSLIST"_s << false;
        QTest::newRow("PostgreSQL") << u"POSTGRES2"_s << kPostgresList << u"pg_stat_activity"_s << true;
    }

    void unreachableServerShowsTheProvidersReason()
    {
        QFETCH(QString, command);
        QFETCH(QString, list);
        QFETCH(QString, pattern);
        QFETCH(bool, postgres);
        server->answer(list, serverList({u"Postgre1"_s}));
        server->answer(pattern, unreachable(u"Postgre1"_s));
        trigger(command);

        const QString message =
            u"Cannot initialize the data source object of OLE DB provider \"MSDASQL\" for linked server "
            u"\"Postgre1\".\nOLE DB provider \"MSDASQL\" for linked server \"Postgre1\" returned message "
            u"\"Can't connect to server on 'db1' (111)\"."_s;
        const QString expected =
            postgres
                ? u"При выполнении запроса возникла ошибка в классе: DatabaseError\r\nСообщение об ошибке: "_s +
                      message
                : app::QueryErrorMessage(u"DatabaseError"_s, message);
        QCOMPARE(dialogs->texts(app::DialogRequest::Error), QStringList{expected});
        QVERIFY(!view::IsTableViewShown(*window));
    }
};

QTEST_MAIN(TestLinkedProcesses)
#include "tst_LinkedProcesses.moc"
