#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace search {

// The search over all databases of the server and the script files on disk: ToolButton2 and
// N11 run FindAll.
class FindAllCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit FindAllCommands(app::MainWindow &window);
    ~FindAllCommands() override;

    void FindAll();

private:
    std::unique_ptr<db::Query> m_qFindAll;
    std::unique_ptr<db::Query> m_qRes;
};

} // namespace search
