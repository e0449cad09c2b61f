#include "admin/gui/IndexCommands.h"

#include "admin/IndexMaintenanceSql.h"
#include "admin/gui/IndexScriptColouring.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "processes/RequiredRight.h"
#include "processes/gui/ReportFrame.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ViewSwitch.h"

#include <QComboBox>
#include <QScopeGuard>

namespace admin {

IndexCommands::IndexCommands(app::MainWindow &window)
    : CommandsBase(window), m_QRebuildIndexes(std::make_unique<db::Query>(window.connection()))
{
    // The physical-statistics scan reads every heap page and the upper levels of every index even
    // in its LIMITED mode: on a large database it outlasts any fixed time-out. It runs without one
    // and the user ends it with Esc or "Прервать".
    m_QRebuildIndexes->setTimeout(0);
    for (const char *name : {"N24", "ToolButton32"})
        connectAction(QString::fromLatin1(name), [this] { ToolButton14Click(); });
    for (const char *name : {"N25", "ToolButton33"})
        connectAction(QString::fromLatin1(name), [this] { ToolButton15Click(); });
    for (const char *name : {"N67", "ToolButton34"})
        connectAction(QString::fromLatin1(name), [this] { N67Click(); });
}

IndexCommands::~IndexCommands() = default;

QString IndexCommands::selectedDatabase() const
{
    return window().widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText();
}

void IndexCommands::ToolButton14Click()
{
    app::WaitCursor wait;
    processes::ReportFrame &frame = processes::ReportFrame::of(window());
    // The same scan as the script's; QTable keeps its usual time-out for the other reports.
    const int timeout = frame.QTable().timeout();
    frame.QTable().setTimeout(0);
    const auto restore = qScopeGuard([&] { frame.QTable().setTimeout(timeout); });
    frame.show(IndexAnalysisQuery(selectedDatabase()), {{0, 100}, {1, 100}, {2, 100}, {7, 100}, {8, 100}},
               processes::ReportFrame::needsRight(processes::ViewDatabaseState));
}

void IndexCommands::ToolButton15Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    db::Query &query = *m_QRebuildIndexes;
    const QStringList lines = IndexOptimizationQuery(selectedDatabase());
    QString script;
    try {
        script = app::RunOnServer(w, [&] {
            query.close();
            query.setSql(lines);
            const db::ResultSet &rows = query.open();
            return rows.rowCount() > 0 ? rows.value(0, QStringLiteral("sql")).toString() : QString();
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, processes::ReportFrame::needsRight(processes::ViewDatabaseState)(error));
        return;
    }
    if (script.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(QStringLiteral("Все индексы оптимизированны!")));
        return;
    }
    view::switch2text(w);
    view::ContentPane &pane = view::ContentPane::of(w);
    pane.showText(script, ColourIndexScript);
    pane.updateFindInText(pane.hasText());
}

void IndexCommands::N67Click()
{
    app::WaitCursor wait;
    processes::ReportFrame::of(window()).show(
        MissingIndexQuery(selectedDatabase()),
        {{0, 100}, {1, 100}, {2, 30}, {3, 300}, {4, 350}, {5, 350}, {6, 80}},
        processes::ReportFrame::needsRight(processes::ViewServerState));
}

} // namespace admin
