#pragma once

#include "app/gui/CommandsBase.h"

#include <QStringList>

#include <functional>

namespace tools {

// Scripts of the table in the current row of the result grid, written by the server and shown in
// the content pane: CREATE TABLE with its primary key (Create1, N83, N53), the head of an INSERT
// (Insert1, N84), a SELECT of all columns (Select1, N85). They run on the query of
// "Выполнить запрос" in the row's database.
class TableScriptCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit TableScriptCommands(app::MainWindow &window);

    void CreateScript();
    void InsertScript();
    void SelectScript();

private:
    // lines: the batch for the row's schema (empty when unknown) and table.
    void showScript(const std::function<QStringList(const QString &, const QString &)> &lines);
};

} // namespace tools
