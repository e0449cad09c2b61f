#include "tools/gui/TableScriptCommands.h"

#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/ResultRow.h"
#include "tools/TableScripts.h"
#include "tools/gui/QueryCommands.h"
#include "view/RowDatabase.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ViewSwitch.h"

namespace tools {

using namespace Qt::StringLiterals;

TableScriptCommands::TableScriptCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    for (const char *name : {"Create1", "N83", "N53"})
        connectAction(QString::fromLatin1(name), [this] { CreateScript(); });
    for (const char *name : {"Insert1", "N84"})
        connectAction(QString::fromLatin1(name), [this] { InsertScript(); });
    for (const char *name : {"Select1", "N85"})
        connectAction(QString::fromLatin1(name), [this] { SelectScript(); });
}

void TableScriptCommands::CreateScript()
{
    showScript(CreateTableScriptLines);
}

void TableScriptCommands::InsertScript()
{
    showScript(InsertTableScriptLines);
}

void TableScriptCommands::SelectScript()
{
    showScript(SelectTableScriptLines);
}

void TableScriptCommands::showScript(
    const std::function<QStringList(const QString &, const QString &)> &lines)
{
    app::MainWindow &w = window();
    auto *queries = w.findChild<QueryCommands *>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(queries);
    db::Query &qRun = queries->qRun();
    const view::ResultGrid &grid = view::ResultGrid::of(w);
    const std::optional<QString> database =
        view::RowDatabase(w.SearchSource, grid.currentValue(search::ResultColumn::db).toString());
    const QString table = grid.currentValue(search::ResultColumn::xn).toString();
    const QString schema = grid.currentValue(search::ResultColumn::schema).toString();
    view::switch2text(w);

    app::WaitCursor wait;
    db::Connection &connection = w.connection();
    QVariant qry;
    try {
        qry = app::RunOnServer(w, [&] {
            qRun.close();
            qRun.setRaw(true);
            // After a search of all databases the connection is often in another one.
            if (database)
                connection.setCurrentDatabase(*database);
            qRun.setSql(lines(schema, table));
            const db::ResultSet &rows = qRun.open();
            return rows.rowCount() > 0 ? rows.value(0, u"qry"_s) : QVariant();
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, app::QueryErrorMessage(error));
        return;
    }
    if (!qry.isValid()) {
        app::Dialogs::error(&w,
                            app::QueryErrorMessage(u"DatabaseError"_s,
                                                   app::Translate(u"Нет сведений о таблице"_s) + u' ' +
                                                       (schema.isEmpty() ? table : schema + u'.' + table)));
        return;
    }
    view::ContentPane &pane = view::ContentPane::of(w);
    pane.showText(DecodeScriptText(qry.toString()));
    pane.updateFindInText(pane.hasText());
}

} // namespace tools
