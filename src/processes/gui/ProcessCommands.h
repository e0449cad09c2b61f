#pragma once

#include "app/gui/CommandsBase.h"

#include <QStringList>

namespace processes {

// The "Процессы" menu: the server's process list (N18, ToolButton9), killing the process of the
// selected row (N19, ToolButton10) and the processes of the linked MySQL (MySQL2) and PostgreSQL
// (POSTGRES2) servers. All show their rows in the table view through the report frame.
class ProcessCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ProcessCommands(app::MainWindow &window);

    void ToolButton9Click();
    void ToolButton10Click();
    void MySQL2Click();
    void POSTGRES2Click();

private:
    // The names in column SRV_NAME of a linked-server list query.
    QStringList linkedServers(const QStringList &listQuery);
};

} // namespace processes
