#include "search/gui/LinkedSearchCommands.h"

#include "app/Translation.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/ProgressShown.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "connection/ConnectionString.h"
#include "connection/gui/ConnectionSetup.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/KindFlags.h"
#include "search/LinkedMySqlContent.h"
#include "search/LinkedMySqlSearch.h"
#include "search/LinkedPostgresSearch.h"
#include "search/LinkedSearchRequest.h"
#include "search/ResultInserts.h"
#include "search/ResultRow.h"
#include "search/ResultStore.h"
#include "search/Wildcards.h"
#include "search/gui/DiskSearchCommands.h"
#include "search/gui/SearchControls.h"
#include "search/gui/SearchHistoryState.h"
#include "view/RowClick.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ViewSwitch.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>

namespace search {

using namespace Qt::StringLiterals;

namespace {

// The linked servers a server-list query returns (column SRV_NAME).
QStringList linkedServers(app::MainWindow &w, const QStringList &listQuery)
{
    db::Connection &connection = w.connection();
    const db::ResultSet rows = app::RunOnServer(w, [&] {
        db::Query query(connection);
        query.setSql(listQuery);
        return query.open();
    });
    QStringList names;
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.value(row, u"SRV_NAME"_s).toString();
    return names;
}

// A character column of a linked server's table, as the column list names it.
struct RemoteColumn
{
    QString server;
    QString schema;
    QString table;
    QString column;
    QString comment;
};

} // namespace

LinkedSearchCommands::LinkedSearchCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    setObjectName(u"LinkedSearchCommands"_s);
    connectAction(u"ToolButton20"_s, [this] { ToolButton20Click(); });
    connectAction(u"MYSQL1"_s, [this] { MYSQL1Click(); });
    connectAction(u"ToolButton37"_s, [this] { ToolButton37Click(); });
    connectAction(u"POSTGRES1"_s, [this] { ToolButton37Click(); });
    window.MYSQL1Click = [this] { MYSQL1Click(); };
    window.ToolButton37Click = [this] { ToolButton37Click(); };
    view::ResultGrid::of(window).setLinkedContentQuery([](const view::ResultRowValues &row) {
        return BuildQContent(row.xt, row.db, row.xn, row.parentTable, row.description);
    });
}

LinkedSearchCommands::~LinkedSearchCommands() = default;

LinkedSearchRequest LinkedSearchCommands::readRequest()
{
    app::MainWindow &w = window();
    auto *edit1 = w.widget<QPlainTextEdit>(u"Edit1"_s);
    const bool exact = isChecked(w, u"CheckBox1"_s);
    LinkedSearchRequest request;
    request.pattern = WrapInWildcards(edit1->toPlainText(), exact);
    edit1->setPlainText(request.pattern);
    if (auto *edit2 = w.widget<QLineEdit>(u"Edit2"_s)) {
        QString mask = WrapInWildcards(edit2->text(), exact);
        if (mask.isEmpty())
            mask = u"%"_s;
        edit2->setText(mask);
        request.mask = mask;
    } else {
        request.mask = u"%"_s;
    }
    auto *scope = w.widget<app::RadioGroup>(u"RadioGroup1"_s);
    request.scope = scope ? scope->itemIndex() : 0;
    request.allKinds = isChecked(w, u"RadioButton1"_s);
    for (const KindFlag &flag : KindFlags())
        request.kinds.insert(flag.parameter, isChecked(w, flag.checkBox));
    return request;
}

void LinkedSearchCommands::MYSQL1Click()
{
    app::MainWindow &w = window();
    w.SearchSource = u"MySQL"_s;
    RecordSearchText(w);
    StartNewResult(w);
    view::ContentPane::of(w).memo()->clear();
    app::WaitCursor wait;
    const LinkedSearchRequest request = readRequest();

    const QStringList servers =
        linkedServers(w, connection::LinkedMySqlServersQuery(connection::ExcludedLinkedServer()));
    if (servers.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"Нет связанных серверов MySQL"_s));
        return;
    }
    if (request.scope == 3) {
        findInMySqlTables(servers, request);
        return;
    }
    showRows(MySqlObjectQuery(servers, request), request.pattern);
}

void LinkedSearchCommands::ToolButton37Click()
{
    app::MainWindow &w = window();
    w.SearchSource = u"Postgres"_s;
    const QStringList servers = linkedServers(w, LinkedPostgresServersQuery());
    RecordSearchText(w);
    StartNewResult(w);
    view::ContentPane::of(w).memo()->clear();
    app::WaitCursor wait;
    const LinkedSearchRequest request = readRequest();
    if (servers.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"Нет связанных серверов PostgreSQL"_s));
        return;
    }
    w.LinkedPostgresServer = servers.first();
    showRows(PostgresSearchQuery(w.LinkedPostgresServer, request), request.pattern);
}

void LinkedSearchCommands::showRows(const QStringList &sql, const QString &searchText)
{
    app::MainWindow &w = window();
    view::ResultGrid &grid = view::ResultGrid::of(w);
    if (!sql.isEmpty()) {
        db::Connection &connection = w.connection();
        const db::ResultSet rows = app::RunOnServer(w, [&] {
            db::Query qRun(connection);
            qRun.setSql(sql);
            return qRun.open();
        });
        grid.setDataSet(rows);
    }
    const int count = grid.rowCount();
    w.HighlightText = HighlightTextOf(searchText);
    if (count > 0)
        grid.DBGrid1CellClick(grid.view()->model()->index(0, 0));
    enableIfServed(w, u"ToolButton19"_s, count > 0);
    enableIfServed(w, u"Excel1"_s, count > 0);
    w.setStatusText(0,
                    count > 0 ? LinkedFoundStatusText(count) : LinkedNotFoundStatusText(searchText, false));
}

void LinkedSearchCommands::findInMySqlTables(const QStringList &servers, const LinkedSearchRequest &request)
{
    app::MainWindow &w = window();
    db::Connection &connection = w.connection();
    auto *bar = w.widget<QProgressBar>(u"ProgressBar1"_s);
    const auto progress = ProgressToBar(w);
    if (!m_qRes)
        m_qRes = std::make_unique<db::Query>(w.connection());

    app::RunOnServer(w, [&] {
        db::Query createRes(connection);
        ResultStore::Recreate(createRes);
    });

    QList<ResultTableRow> hits;
    QStringList failures;
    bool cancelled = false;
    const QString fieldLabel = app::Translate(u"Поле таблицы"_s);
    for (const QString &server : servers) {
        const db::ResultSet listed = app::RunOnServer(w, [&] {
            db::Query qRun(connection);
            qRun.setSql(MySqlColumnListQuery(server, request));
            return qRun.open();
        });
        QList<RemoteColumn> columns;
        for (int row = 0; row < listed.rowCount(); ++row) {
            columns.append({server, listed.value(row, u"TABLE_SCHEMA"_s).toString(),
                            listed.value(row, u"TABLE_NAME"_s).toString(),
                            listed.value(row, u"COLUMN_NAME"_s).toString(),
                            listed.value(row, u"COLUMN_COMMENT"_s).toString()});
        }
        const app::ProgressShown shown(bar);
        try {
            // One step for the server's columns: one count each, the hits kept here.
            app::RunOnServer(w, [&] {
                qint64 done = 0;
                for (const RemoteColumn &c : columns) {
                    try {
                        db::Query qTable(connection);
                        qTable.setSql(MySqlCountQuery(server, c.schema, c.table, c.column, request.pattern));
                        const db::ResultSet count = qTable.open();
                        const qint64 qty = count.rowCount() > 0 ? count.value(0, u"qty"_s).toLongLong() : 0;
                        if (qty > 0) {
                            hits.append({server, QDate(), fieldLabel, c.column, c.schema + u"."_s + c.table,
                                         qty, QString(), c.comment});
                        }
                    } catch (const db::CancelledError &) {
                        throw;
                    } catch (const db::DatabaseError &error) {
                        failures << server + u": "_s + c.schema + u"."_s + c.table + u"."_s + c.column +
                                        u" — "_s + error.message();
                    }
                    progress(++done, columns.size());
                }
            });
        } catch (const db::ConnectionDroppedError &) {
            throw; // the result table went with the connection
        } catch (const db::CancelledError &) {
            cancelled = true;
            break;
        }
    }

    // The hits found, also after a cancel, go to the result table and into the grid.
    app::RunOnServer(w, [&] {
        db::Query insert(connection);
        ExecuteResultInserts(insert, BuildResultInserts(hits));
    });
    ShowResultTable(w, *m_qRes);

    view::ResultGrid &grid = view::ResultGrid::of(w);
    const int count = grid.rowCount();
    w.HighlightText = HighlightTextOf(request.pattern);
    if (!failures.isEmpty())
        view::ContentPane::of(w).memo()->setPlainText(failures.join(QLatin1Char('\n')));
    QString status =
        count > 0 ? LinkedFoundStatusText(count) : LinkedNotFoundStatusText(request.pattern, true);
    if (!failures.isEmpty()) {
        status += u" "_s + app::Translate(u"Не удалось просмотреть полей:"_s) + u" "_s +
                  QString::number(failures.size());
    }
    if (cancelled)
        status += u" "_s + app::CancelledStatusText();
    w.setStatusText(0, status);
    enableIfServed(w, u"ToolButton19"_s, count > 0);
    enableIfServed(w, u"Excel1"_s, count > 0);
}

} // namespace search
