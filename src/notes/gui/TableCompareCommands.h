#pragma once

#include "app/gui/CommandsBase.h"

#include <QStringList>

#include <memory>

namespace db {
class Connection;
}

namespace notes {

class ServerParametersDialog;

// Table comparison from the result grid's pop-up menu: the selected table against the table of
// the same name in another database of this server (N5, one item per database), or against any
// table of any server (N6, N31, through Form4 "Параметры сервера").
class TableCompareCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit TableCompareCommands(app::MainWindow &window);

    void N5Click(const QString &database);
    void N6Click();

private:
    // The first table: the selected row's, queried on the main connection in the row's database.
    struct LeftSide
    {
        QString table;
        QString schema;   // the row's; empty when it does not know it
        QString database; // as its header names it
        bool isTable = true;
    };
    LeftSide leftSide();

    // Connects the second table's connection, lists both tables' columns and shows the window.
    // The second connection has a runner of its own, watched by the window: "Прервать" abandons
    // its login and cancels its column query, and never touches the main connection (whose stall
    // drop would cost the result table and an open transaction).
    // A connection failure is thrown (the general error display); a column list's failure shows
    // the common query-error message. False when nothing was shown but an error.
    bool compare(const LeftSide &left, const QString &leftLabel, std::unique_ptr<db::Connection> second,
                 const QString &rightTable, const QString &rightSchema, const QString &rightLabel);
    bool compareWithOtherServer(const LeftSide &left, ServerParametersDialog &dialog);
};

} // namespace notes
