#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace admin {

// "Создать пользователя" (N88, ToolButton36): the script of a new login, its user in the
// selected database and its role, put into the content pane for the user to review and run.
class UserCreationCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit UserCreationCommands(app::MainWindow &window);
    ~UserCreationCommands() override;

    void N88Click();

private:
    std::unique_ptr<db::Query> m_QRun;
};

} // namespace admin
