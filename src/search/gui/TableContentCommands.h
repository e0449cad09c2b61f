#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace search {

// The search in table data: ToolButton1Click runs FindTable when the scope is "В таблицах".
class TableContentCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit TableContentCommands(app::MainWindow &window);
    ~TableContentCommands() override;

    void FindTable();

    // Lines and progress of the running search reach the window at most this often: a repaint per
    // column would cost more than the column's query.
    static constexpr int flushIntervalMs = 100;

private:
    std::unique_ptr<db::Query> m_qWrite;
};

} // namespace search
