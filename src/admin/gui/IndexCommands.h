#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace admin {

// The "Индексы" menu on the database selected in ComboBox1: the fragmentation analysis (N24,
// ToolButton32), the maintenance script (N25, ToolButton33) and the missing-index advice (N67,
// ToolButton34).
class IndexCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit IndexCommands(app::MainWindow &window);
    ~IndexCommands() override;

    void ToolButton14Click();
    void ToolButton15Click();
    void N67Click();

private:
    QString selectedDatabase() const;

    std::unique_ptr<db::Query> m_QRebuildIndexes;
};

} // namespace admin
