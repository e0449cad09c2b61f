#include "admin/gui/ServerReports.h"

#include "admin/ServerReportsSql.h"
#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "processes/RequiredRight.h"
#include "processes/gui/ReportFrame.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"

#include <QComboBox>

namespace admin {

using Widths = processes::ReportFrame::ColumnWidths;

ServerReports::ServerReports(app::MainWindow &window)
    : CommandsBase(window), m_QRun(std::make_unique<db::Query>(window.connection())),
      m_qDBActivity(std::make_unique<db::Query>(window.connection()))
{
    connectAction(QStringLiteral("tempdb1"), [this] { tempdb1Click(); });
    connectAction(QStringLiteral("N54"), [this] { N54Click(); });
    connectAction(QStringLiteral("N62"), [this] { N61Click(); });
    connectAction(QStringLiteral("N63"), [this] { N63Click(); });
    connectAction(QStringLiteral("N68"), [this] { N68Click(); });
    connectAction(QStringLiteral("N70"), [this] { N70Click(); });
    connectAction(QStringLiteral("N64"), [this] { N64Click(); });
    connectAction(QStringLiteral("N65"), [this] { N65Click(); });
    connectAction(QStringLiteral("N66"), [this] { N66Click(); });
    for (const char *name : {"N74", "N75", "N76", "N77", "N78"}) {
        const QString item = QString::fromLatin1(name);
        connectAction(item, [this, item] { N74Click(item); });
    }
    // The "Бэкапы" submenu itself sends nothing: a pointer passing over it on the way to another
    // item must not put a query on the server. Its items run the reports.
}

ServerReports::~ServerReports() = default;

QString ServerReports::selectedDatabase() const
{
    return window().widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText();
}

void ServerReports::tempdb1Click()
{
    app::MainWindow &w = window();
    db::Connection &connection = w.connection();
    db::Query &query = *m_QRun;
    const QStringList lines = TempdbSummaryQuery();
    QString summary;
    try {
        summary = app::RunOnServer(w, [&] {
            // The batch moves the connection to tempdb; what runs next (descriptions, scripts)
            // belongs in the database the user works in, so that one is made current again.
            const QString previous = connection.currentDatabase();
            query.close();
            query.setSql(lines);
            QString text;
            try {
                const db::ResultSet &rows = query.open();
                text = rows.rowCount() > 0 ? rows.value(0, QStringLiteral("Stat")).toString() : QString();
            } catch (...) {
                try {
                    if (!previous.isEmpty())
                        connection.setCurrentDatabase(previous);
                } catch (const db::DatabaseError &) {
                    // The report's own failure (or cancel) is the one to report.
                }
                throw;
            }
            if (!previous.isEmpty())
                connection.setCurrentDatabase(previous);
            return text;
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, processes::ReportFrame::needsRight(processes::ViewServerState)(error));
        return;
    }
    app::Dialogs::information(&w, summary);
}

void ServerReports::N54Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(LinkedServersQuery(),
                                              Widths{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}});
}

void ServerReports::N61Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(LastBackupsQuery(), Widths{{0, 200}, {1, 200}});
}

void ServerReports::N63Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(AllBackupsQuery(), Widths{{0, 100}, {1, 130}, {2, 400}});
}

void ServerReports::N68Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(CpuByDatabaseQuery(),
                                              Widths{{0, 40}, {1, 140}, {2, 120}, {3, 80}},
                                              processes::ReportFrame::needsRight(processes::ViewServerState));
}

void ServerReports::N70Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(DiskReadsByDatabaseQuery(),
                                              Widths{{0, 40}, {1, 140}, {2, 120}, {3, 150}},
                                              processes::ReportFrame::needsRight(processes::ViewServerState));
}

void ServerReports::N64Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    if (!processes::ReportFrame::of(w).show(DatabaseSizesQuery(),
                                            Widths{{0, 100}, {1, 100}, {2, 90}, {3, 90}},
                                            processes::ReportFrame::needsRight(processes::ViewServerState)))
        return;
    // sys.master_files shows a login without VIEW ANY DEFINITION (or CREATE DATABASE, ALTER ANY
    // DATABASE) no file at all, not even master's: every size comes back NULL without an error.
    if (!DatabaseSizesShown(view::TableView::of(w).model().resultSet()))
        app::Dialogs::information(&w, processes::RowsHiddenText(processes::ViewAnyDefinition));
}

void ServerReports::N65Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(
        DatabaseFilesQuery(selectedDatabase()),
        Widths{{0, 100}, {1, 40}, {2, 50}, {3, 150}, {4, 30}, {5, 150}});
}

void ServerReports::N66Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(
        TableSizesQuery(selectedDatabase()),
        Widths{{0, 40}, {1, 140}, {2, 80}, {3, 80}, {4, 80}, {5, 80}, {6, 80}},
        processes::ReportFrame::needsRight(processes::ViewDatabaseState));
}

void ServerReports::N74Click(const QString &itemName)
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    db::Query &query = *m_qDBActivity;
    const QString database = selectedDatabase();
    const int days = ActivityPeriodDays(itemName);
    db::ResultSet rows;
    try {
        rows = app::RunOnServer(w, [&] {
            query.close();
            query.setSql(TableActivityQuery());
            query.setParameter(QStringLiteral("db"), database, db::ParamType::Unicode);
            query.setParameter(QStringLiteral("p"), days, db::ParamType::Int);
            return query.open();
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        query.close();
        app::Dialogs::error(&w, processes::ReportFrame::needsRight(processes::ViewServerState)(error));
        return;
    }
    view::TableView &table = view::TableView::of(w);
    table.show(rows);
    for (const auto &[column, width] : Widths{{0, 140}, {1, 120}, {2, 120}, {3, 150}, {4, 150}})
        table.setColumnWidth(column, width);
}

} // namespace admin
