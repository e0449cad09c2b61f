#include "processes/gui/DrillDownCommands.h"

#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "processes/ReportDrillDown.h"
#include "processes/RequiredRight.h"
#include "processes/WaitAdvice.h"
#include "processes/gui/ReportFrame.h"
#include "view/gui/ContentPane.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QTableView>

namespace processes {

DrillDownCommands::DrillDownCommands(app::MainWindow &window)
    : CommandsBase(window), qSQLbySPID(window.connection())
{
    view::TableView::of(window).DBGrid2DblClick = [this] { DBGrid2DblClick(); };
}

void DrillDownCommands::DBGrid2DblClick()
{
    view::TableView &table = view::TableView::of(window());
    if (!table.hasDataSet())
        return;
    const db::ResultSet &rows = table.model().resultSet();
    const QModelIndex index = table.view()->currentIndex();
    const int current = index.isValid() ? index.row() : rows.recordNo();
    if (current < 0 || current >= rows.rowCount())
        return;
    QStringList names;
    for (int column = 0; column < rows.columnCount(); ++column)
        names << rows.columnName(column);

    switch (DrillDownFor(names)) {
    case DrillDown::Nothing:
        return;
    case DrillDown::SixthColumn:
        showStatement(rows.value(current, 5));
        return;
    case DrillDown::MySqlInfo: {
        const int info = rows.fieldIndex(QStringLiteral("INFO"));
        showStatement(info >= 0 ? rows.value(current, info) : QVariant());
        return;
    }
    case DrillDown::ServerStatement:
        showServerStatement(rows.value(current, 0));
        return;
    case DrillDown::WaitAdvice:
        if (const WaitAdvice *advice = FindWaitAdvice(rows.value(current, 0).toString()))
            app::Dialogs::information(&window(), WaitAdviceText(*advice));
        return;
    }
}

void DrillDownCommands::showStatement(const QVariant &value)
{
    view::switch2text(window());
    app::WaitCursor wait;
    // NULL (an idle connection has no statement) shows an empty pane, never the previous text.
    view::ContentPane::of(window()).showText(value.toString());
}

void DrillDownCommands::showServerStatement(const QVariant &spid)
{
    app::WaitCursor wait;
    qSQLbySPID.close();
    qSQLbySPID.setSql(StatementBySpidQuery());
    qSQLbySPID.setParameter(QStringLiteral("spid"), spid.toString(), db::ParamType::Ansi);
    QString text;
    try {
        const db::ResultSet rows = app::RunOnServer(window(), [this] { return qSQLbySPID.open(); });
        // A session that runs nothing now has no row: the pane is emptied.
        if (rows.rowCount() > 0)
            text = rows.value(0, QStringLiteral("text")).toString();
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&window(), ReportFrame::needsRight(ViewServerState)(error));
        return;
    }
    view::switch2text(window());
    view::ContentPane::of(window()).showText(text);
}

} // namespace processes
