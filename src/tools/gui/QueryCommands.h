#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace tools {

// The content pane as an SQL editor: "Выполнить запрос" (N16, ToolButton7) runs its text as
// commands and reports the row count, offering a doubled time-out when the server's time ran out;
// "Запрос с результатом" (N36, ToolButton16) shows the first result set of the text in the table
// view. Both send the text exactly as typed, split into batches at its GO lines.
class QueryCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit QueryCommands(app::MainWindow &window);
    ~QueryCommands() override;

    void ExecuteQuery();
    void QueryWithResult();

    // QRun: the query these commands and the table scripts run on the window's connection.
    db::Query &qRun() { return *m_qRun; }

private:
    bool confirmRun();
    QString paneText() const;

    std::unique_ptr<db::Query> m_qRun;
};

} // namespace tools
