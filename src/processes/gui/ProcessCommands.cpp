#include "processes/gui/ProcessCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "connection/ConnectionString.h"
#include "connection/gui/ConnectionSetup.h"
#include "db/DatabaseError.h"
#include "processes/LinkedProcessesSql.h"
#include "processes/ProcessListSql.h"
#include "processes/gui/ReportFrame.h"
#include "search/LinkedPostgresSearch.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QTableView>

namespace processes {

namespace {

const QList<std::pair<int, int>> kLinkedWidths{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}};

QString postgresErrorText(const db::DatabaseError &error)
{
    return app::Translate(QStringLiteral("При выполнении запроса возникла ошибка в классе")) +
           QStringLiteral(": ") + error.className() + QStringLiteral("\r\n") +
           app::Translate(QStringLiteral("Сообщение об ошибке")) + QStringLiteral(": ") + error.message();
}

} // namespace

ProcessCommands::ProcessCommands(app::MainWindow &window) : CommandsBase(window)
{
    connectAction(QStringLiteral("ToolButton9"), [this] { ToolButton9Click(); });
    connectAction(QStringLiteral("N18"), [this] { ToolButton9Click(); });
    connectAction(QStringLiteral("ToolButton10"), [this] { ToolButton10Click(); });
    connectAction(QStringLiteral("N19"), [this] { ToolButton10Click(); });
    connectAction(QStringLiteral("MySQL2"), [this] { MySQL2Click(); });
    connectAction(QStringLiteral("POSTGRES2"), [this] { POSTGRES2Click(); });
}

void ProcessCommands::ToolButton9Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    ReportFrame &frame = ReportFrame::of(w);
    bool loaded = false;
    try {
        loaded = frame.show(ProcessListQuery(), ProcessListWidths());
    } catch (...) {
        // Stopping a process is offered once the list was tried, whatever became of it.
        w.action(QStringLiteral("ToolButton10"))->setEnabled(true);
        w.action(QStringLiteral("N19"))->setEnabled(true);
        throw;
    }
    w.action(QStringLiteral("ToolButton10"))->setEnabled(true);
    w.action(QStringLiteral("N19"))->setEnabled(true);
    if (loaded) {
        // Waiting and running sessions first, whatever the grid was sorted by before.
        view::TableView &table = view::TableView::of(w);
        table.model().setSortText(QStringLiteral("Status DESC"));
        table.view()->setCurrentIndex(table.model().index(0, 0));
    }
}

void ProcessCommands::ToolButton10Click()
{
    app::MainWindow &w = window();
    ReportFrame &frame = ReportFrame::of(w);
    view::TableView &table = view::TableView::of(w);
    std::optional<int> spid;
    if (frame.tableShowsReport()) {
        const db::ResultSet &rows = table.model().resultSet();
        const int current = table.view()->currentIndex().isValid() ? table.view()->currentIndex().row() : -1;
        if (rows.columnCount() > 0 && rows.columnName(0) == QLatin1String("SPID") && current >= 0 &&
            current < rows.rowCount())
            spid = ProcessSpid(rows.value(current, 0));
    }
    if (!spid) {
        app::Dialogs::information(
            &w, app::Translate(QStringLiteral("Выберите процесс в списке процессов сервера.")));
        return;
    }
    const bool yes =
        app::Dialogs::confirm(&w,
                              app::Translate(QStringLiteral("Остановить процесс ")) + QString::number(*spid) +
                                  app::Translate(QStringLiteral(" на сервере?")),
                              app::Translate(QStringLiteral("Подтверждение")));
    if (!yes)
        return;
    app::WaitCursor wait;
    if (frame.execute({KillStatement(*spid)}))
        view::switch2table(w);
    ToolButton9Click();
}

QStringList ProcessCommands::linkedServers(const QStringList &listQuery)
{
    db::Query list(window().connection());
    list.setSql(listQuery);
    const db::ResultSet rows = app::RunOnServer(window(), [&] { return list.open(); });
    QStringList names;
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.value(row, QStringLiteral("SRV_NAME")).toString();
    return names;
}

void ProcessCommands::MySQL2Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    QStringList servers;
    try {
        servers = linkedServers(connection::LinkedMySqlServersQuery(connection::ExcludedLinkedServer()));
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        ReportFrame::of(w).showError(error);
        return;
    }
    if (servers.isEmpty()) {
        app::Dialogs::information(&w,
                                  app::Translate(QStringLiteral("На сервере нет связанных серверов MySQL.")));
        return;
    }
    ReportFrame::of(w).show(MySqlProcessesQuery(servers), kLinkedWidths);
}

void ProcessCommands::POSTGRES2Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    QStringList servers;
    try {
        servers = linkedServers(search::LinkedPostgresServersQuery());
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        ReportFrame::of(w).showError(error, postgresErrorText);
        return;
    }
    if (servers.isEmpty()) {
        app::Dialogs::information(
            &w, app::Translate(QStringLiteral("На сервере нет связанных серверов POSTGRES.")));
        return;
    }
    ReportFrame::of(w).show(PostgresProcessesQuery(servers), kLinkedWidths, postgresErrorText);
}

} // namespace processes
