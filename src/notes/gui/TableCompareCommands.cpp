#include "notes/gui/TableCompareCommands.h"

#include "app/SecuritySettings.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "connection/ServerProfiles.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "db/ServerRunner.h"
#include "notes/TableComparison.h"
#include "notes/gui/ServerParametersDialog.h"
#include "notes/gui/TableCompareWindow.h"
#include "search/ResultRow.h"
#include "search/TypeLabels.h"
#include "view/RowDatabase.h"
#include "view/gui/ResultGrid.h"

#include <QComboBox>

namespace notes {

using namespace Qt::StringLiterals;

namespace {

QStringList columnNames(db::Connection &connection, const QString &table, const QString &schema, bool isTable)
{
    db::Query query(connection);
    query.setSql(QStringList{ColumnListQuery(table, schema, isTable)});
    const db::ResultSet rows = query.open();
    QStringList names;
    names.reserve(rows.rowCount());
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.value(row, 0).toString();
    return names;
}

struct ColumnLists
{
    QStringList left;
    QStringList right;
};

} // namespace

TableCompareCommands::TableCompareCommands(app::MainWindow &window) : CommandsBase(window)
{
    window.N5Click = [this](const QString &database) { N5Click(database); };
    connectAction(u"N6"_s, [this] { N6Click(); });
    connectAction(u"N31"_s, [this] { N6Click(); });
}

TableCompareCommands::LeftSide TableCompareCommands::leftSide()
{
    app::MainWindow &w = window();
    view::ResultGrid &grid = view::ResultGrid::of(w);
    LeftSide left;
    left.table = grid.currentValue(search::ResultColumn::xn).toString();
    left.schema = grid.currentValue(search::ResultColumn::schema).toString();
    left.isTable =
        search::HasLabel(grid.currentValue(search::ResultColumn::xt).toString(), search::TypeLabel::Table);
    // After an all-databases search or a row click the connection is often in another database
    // than the row's: the row's own is made current, and the header names it.
    const std::optional<QString> rowDatabase =
        view::RowDatabase(w.SearchSource, grid.currentValue(search::ResultColumn::db).toString());
    left.database = rowDatabase ? *rowDatabase : w.widget<QComboBox>(u"ComboBox1"_s)->currentText();
    if (rowDatabase && rowDatabase != w.connection().currentDatabase()) {
        db::Connection &connection = w.connection();
        const QString database = *rowDatabase;
        app::RunOnServer(w, [&] { connection.setCurrentDatabase(database); });
    }
    return left;
}

bool TableCompareCommands::compare(const LeftSide &left, const QString &leftLabel,
                                   std::unique_ptr<db::Connection> second, const QString &rightTable,
                                   const QString &rightSchema, const QString &rightLabel)
{
    app::MainWindow &w = window();
    app::WaitCursor wait;
    db::Connection &main = w.connection();
    // Shared with the login, which a cancel abandons and which then ends on its own.
    const std::shared_ptr<db::Connection> other(std::move(second));
    db::ServerRunner otherRunner(*other);
    w.watchRunner(otherRunner);
    // Logging in may take the login time-out, and ODBC cannot interrupt it.
    otherRunner.runAbandonable([other] { other->open(); });

    ColumnLists columns;
    try {
        columns.right = otherRunner.run([&] { return columnNames(*other, rightTable, rightSchema, left.isTable); });
        if (!columns.right.isEmpty() && !left.table.isEmpty())
            columns.left = app::RunOnServer(w, [&] { return columnNames(main, left.table, left.schema, left.isTable); });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&w, app::QueryErrorMessage(error));
        return false;
    }
    if (columns.right.isEmpty()) {
        app::Dialogs::information(&w, MissingTableMessage(rightLabel, rightTable));
        return true;
    }
    TableCompareWindow comparison(&w, left.table, ComparisonHeader(leftLabel, left.table),
                                  ComparisonHeader(rightLabel, rightTable),
                                  CompareColumns(columns.left, columns.right), other);
    app::Dialogs::exec(&comparison);
    return true;
}

void TableCompareCommands::N5Click(const QString &database)
{
    const LeftSide left = leftSide();
    // The same server and credentials, told the chosen database before it connects: the string
    // itself is never cut apart, so a password holding "Initial Catalog=" stays a password.
    auto second = std::make_unique<db::Connection>(window().connection().connectionString());
    second->setTlsOptions(window().connection().tlsOptions());
    second->setCurrentDatabase(database);
    compare(left, u"["_s + left.database + u"]"_s, std::move(second), left.table, left.schema, database);
}

void TableCompareCommands::N6Click()
{
    app::MainWindow &w = window();
    const LeftSide left = leftSide();
    const app::LoginSettings saved = w.loginFields();
    connection::LoginFields login;
    login.server = saved.serverName;
    login.database = saved.database;
    login.user = saved.login;
    login.password = saved.password;

    ServerParametersDialog dialog(&w);
    dialog.setValues(login, left.table);
    dialog.onLogin = [this, &left, &dialog] {
        bool done = false;
        app::RunCommand(&dialog, [&] { done = compareWithOtherServer(left, dialog); });
        return done;
    };
    app::Dialogs::exec(&dialog);
}

bool TableCompareCommands::compareWithOtherServer(const LeftSide &left, ServerParametersDialog &dialog)
{
    connection::LoginFields typed = dialog.login();
    // The opt-outs of the current login hold for its server only: the typed server gets its own
    // (its profile's), or none, and the [Security] settings.
    const connection::EncryptionChoices choices =
        connection::EncryptionChoicesFor(typed.server, window().loginFields());
    typed.encryptData = choices.encryptData;
    typed.trustServerCertificate = choices.trustServerCertificate;
    auto second = std::make_unique<db::Connection>(connection::SqlServerLoginString(typed));
    second->setTlsOptions(app::ReadTlsOptions(typed.server));
    // The same table elsewhere is looked for in the same schema; another name typed in the dialog
    // is resolved as a bare name there.
    const QString table = dialog.table();
    return compare(left, left.database, std::move(second), table,
                   table == left.table ? left.schema : QString(), typed.server + u'.' + typed.database);
}

} // namespace notes
