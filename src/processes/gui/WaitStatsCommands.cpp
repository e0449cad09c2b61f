#include "processes/gui/WaitStatsCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "processes/RequiredRight.h"
#include "processes/WaitStatsSql.h"
#include "processes/gui/ReportFrame.h"

#include <QAction>

namespace processes {

WaitStatsCommands::WaitStatsCommands(app::MainWindow &window) : CommandsBase(window)
{
    connectAction(QStringLiteral("ToolButton11"), [this] { ToolButton11Click(); });
    connectAction(QStringLiteral("N21"), [this] { ToolButton11Click(); });
    connectAction(QStringLiteral("ToolButton12"), [this] { ToolButton12Click(); });
    connectAction(QStringLiteral("N22"), [this] { ToolButton12Click(); });
    connectAction(QStringLiteral("ToolButton13"), [this] { ToolButton13Click(); });
    connectAction(QStringLiteral("N35"), [this] { ToolButton13Click(); });
}

void WaitStatsCommands::ToolButton11Click()
{
    app::WaitCursor wait;
    ReportFrame::of(window()).show(WaitStatsQuery(WaitHelpBaseAddress()), {},
                                   ReportFrame::needsRight(ViewServerState));
}

void WaitStatsCommands::ToolButton12Click()
{
    app::MainWindow &w = window();
    if (!app::Dialogs::confirm(
            &w, app::Translate(QStringLiteral("Сбросить статистику ожидания процессов на сервере?")),
            app::Translate(QStringLiteral("Подтверждение"))))
        return;
    app::WaitCursor wait;
    // DBCC answers with its informational message 2528, which is no failure.
    if (ReportFrame::of(w).execute(ResetWaitStatsStatement(), ReportFrame::needsRight(AlterServerState)))
        app::Dialogs::information(&w, app::Translate(QStringLiteral("Сброс статистики выполнен.")));
}

void WaitStatsCommands::ToolButton13Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    db::Connection &connection = w.connection();
    // The batch switches to master; commands that follow work in the database the user chose, so
    // it is made current again afterwards.
    const QString current = app::RunOnServer(w, [&] { return connection.currentDatabase(); });
    const auto restore = [&] {
        if (!current.isEmpty())
            app::RunOnServer(w, [&] { connection.setCurrentDatabase(current); });
    };
    try {
        ReportFrame::of(w).show(IoLatencyQuery(), {}, ReportFrame::needsRight(ViewServerState));
    } catch (...) {
        try {
            restore();
        } catch (const db::DatabaseError &) {
            // The report's own failure (or cancel) is the one to report.
        }
        throw;
    }
    restore();
    if (QAction *n19 = w.action(QStringLiteral("N19")))
        n19->setEnabled(w.action(QStringLiteral("ToolButton10"))->isEnabled());
}

} // namespace processes
