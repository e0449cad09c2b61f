#include "view/gui/ObjectDetailsCommands.h"

#include "app/Translation.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/KindFlags.h"
#include "search/ObjectSearchRequest.h"
#include "search/TypeLabels.h"
#include "search/gui/SearchCommands.h"
#include "view/FieldListSql.h"
#include "view/IndexListSql.h"
#include "view/RowClick.h"
#include "view/RowDatabase.h"
#include "view/TableSampleSql.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"
#include "view/gui/SearchPanelGuard.h"
#include "view/gui/TableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <optional>

namespace view {

using namespace Qt::StringLiterals;
using search::HasLabel;
namespace Label = search::TypeLabel;

namespace {

const QString kMsSql = u"MSSQL"_s;
const QString kMySql = u"MySQL"_s;
const QString kPostgres = u"Postgres"_s;

// Opens a query on the window's connection, in the row's database for a SQL Server row (a linked
// server's row names the linked server in db, not a database here).
db::ResultSet openOnServer(app::MainWindow &w, const ResultRowValues &row, const QStringList &sql,
                           const QList<std::pair<QString, QString>> &parameters = {},
                           bool sqlServerRow = true)
{
    db::Connection &connection = w.connection();
    const std::optional<QString> database =
        sqlServerRow ? RowDatabase(w.SearchSource, row.db) : std::optional<QString>();
    return app::RunOnServer(w, [&] {
        if (database)
            connection.setCurrentDatabase(*database);
        db::Query query(connection);
        query.setSql(sql);
        for (const auto &[name, value] : parameters)
            query.setParameter(name, value, db::ParamType::Unicode);
        return db::ResultSet(query.open());
    });
}

} // namespace

ObjectDetailsCommands::ObjectDetailsCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    setObjectName(u"ObjectDetailsCommands"_s);
    // The modifiers of the double click itself: a key state read later may already be another.
    ResultGrid::of(window).view()->viewport()->installEventFilter(this);
    connectAction(u"N46"_s, [this] { N46Click(); });
    for (const char *name : {"N2", "N79", "ToolButton28"})
        connectAction(QString::fromLatin1(name), [this] { N2Click(); });
    for (const char *name : {"miTop100", "N33", "ToolButton25"})
        connectAction(QString::fromLatin1(name), [this] { miTop100Click(); });
    for (const char *name : {"ToolButton8", "N30"})
        connectAction(QString::fromLatin1(name), [this] { ToolButton8Click(); });
}

bool ObjectDetailsCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched == ResultGrid::of(window()).view()->viewport()) {
        const bool control = static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
        if (!window().serverBusy())
            app::RunCommand(&window(), [this, control] { DBGrid1DblClick(control); });
    }
    return app::CommandsBase::eventFilter(watched, event);
}

void ObjectDetailsCommands::DBGrid1DblClick(bool control)
{
    ResultGrid &grid = ResultGrid::of(window());
    if (!grid.hasDataSet())
        return;
    const ResultRowValues row = grid.currentRow();
    // A file found on disk is opened by the disk search's own double click.
    if (HasLabel(row.xt, Label::File))
        return;
    grid.view()->setToolTip(QString());
    if (!HasLabel(row.xt, Label::Table))
        return;
    if (control)
        indexList(row, window().SearchSource);
    else
        fieldList(row);
}

void ObjectDetailsCommands::N46Click()
{
    const ResultRowValues row = ResultGrid::of(window()).currentRow();
    if (HasLabel(row.xt, Label::Table))
        indexList(row, kMsSql);
}

void ObjectDetailsCommands::fieldList(const ResultRowValues &row)
{
    app::MainWindow &w = window();
    QStringList sql;
    QList<std::pair<QString, QString>> parameters;
    if (w.SearchSource == kMsSql) {
        sql = QFieldsSql();
        parameters = {{u"fldname"_s, row.xn}, {u"sch"_s, row.schema}};
    } else if (w.SearchSource == kMySql) {
        sql = LinkedMySqlFieldsSql(row.db, row.xn);
    } else if (w.SearchSource == kPostgres) {
        sql = LinkedPostgresFieldsSql(w.LinkedPostgresServer, row.xn);
    } else {
        return;
    }
    // The list shows the columns' descriptions: once one is saved, the grid fetches it again.
    ResultGrid::RowsSource source = [&w, row, sql, parameters] {
        return openOnServer(w, row, sql, parameters);
    };
    // Not guarded: a failure is shown by the general error display and the grid keeps its rows.
    showList(source(), source);
}

void ObjectDetailsCommands::indexList(const ResultRowValues &row, const QString &source)
{
    app::MainWindow &w = window();
    if (source == kMsSql) {
        showList(openOnServer(w, row, QIdxSql(),
                              {{u"db"_s, row.db}, {u"tablename"_s, row.xn}, {u"sch"_s, row.schema}}));
        return;
    }
    QStringList sql;
    if (source == kMySql)
        sql = LinkedMySqlIndexesSql(row.db, row.xn);
    else if (source == kPostgres)
        sql = LinkedPostgresIndexesSql(w.LinkedPostgresServer, row.db, row.xn);
    else
        return;
    try {
        showList(openOnServer(w, row, sql));
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, app::QueryErrorMessage(error));
        // The failed query takes the grid's place all the same: the list is empty.
        ResultGrid::of(w).model().clear();
        w.setStatusText(0, search::FoundStatusText(0));
    }
}

void ObjectDetailsCommands::showList(const db::ResultSet &rows, ResultGrid::RowsSource source)
{
    ResultGrid &grid = ResultGrid::of(window());
    grid.setDataSet(rows, std::move(source));
    grid.view()->viewport()->update();
    window().setStatusText(
        0, std::function<QString()>([rows = grid.rowCount()] { return search::FoundStatusText(rows); }));
}

void ObjectDetailsCommands::N2Click()
{
    app::MainWindow &w = window();
    const ResultRowValues row = ResultGrid::of(w).currentRow();
    if (row.parentTable.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"У выбранного объекта нет базовой таблицы"_s));
        return;
    }
    SearchPanelGuard guard(w);
    w.widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(1);
    w.widget<QPushButton>(u"Button5"_s)->setText(app::Translate(u"Включить все флажки"_s));
    for (const search::KindFlag &flag : search::KindFlags())
        w.widget<QCheckBox>(flag.checkBox)->setChecked(flag.parameter == u"u"_s);
    QString table = row.parentTable;
    // A MySQL table is "schema.table"; the search looks for the table's own name.
    if (w.SearchSource == kMySql && table.contains(QLatin1Char('.')))
        table = table.mid(table.indexOf(QLatin1Char('.')) + 1);
    w.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(table);
    w.widget<QCheckBox>(u"CheckBox1"_s)->setChecked(true);
    w.widget<QComboBox>(u"ComboBox1"_s)->setCurrentText(row.db);
    if (w.SearchSource == kMsSql) {
        if (auto *search = w.findChild<search::SearchCommands *>())
            search->ToolButton1Click();
    } else if (w.SearchSource == kMySql) {
        if (w.MYSQL1Click)
            w.MYSQL1Click();
    } else if (w.SearchSource == kPostgres) {
        if (w.ToolButton37Click)
            w.ToolButton37Click();
    }
}

void ObjectDetailsCommands::miTop100Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    const ResultRowValues row = ResultGrid::of(w).currentRow();
    const bool linked = IsLinkedMySqlRow(row.db, w.LinkedMySqlServers);
    const QStringList sql = linked ? LinkedMySqlTop100ValuesSql(row.db, row.xn, row.parentTable)
                                   : Top100ValuesSql(row.xn, row.schema, row.parentTable);
    // Not guarded: a failure is shown by the general error display.
    const db::ResultSet rows = openOnServer(w, row, sql, {}, !linked);
    TableView &table = TableView::of(w);
    table.show(rows);
    table.setColumnWidth(0, 400);
    table.view()->viewport()->update();
}

void ObjectDetailsCommands::ToolButton8Click()
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    const ResultRowValues row = ResultGrid::of(w).currentRow();
    const bool linked = IsLinkedMySqlRow(row.db, w.LinkedMySqlServers);
    const QStringList sql = linked ? LinkedMySqlFirstRowsSql(row.db, row.xn) : FirstRowsSql(row.schema, row.xn);
    try {
        TableView::of(w).show(openOnServer(w, row, sql, {}, !linked));
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, app::QueryErrorMessage(error));
    }
}

} // namespace view
