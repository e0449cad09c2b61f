#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace search {

struct LinkedSearchRequest;

// The searches through linked servers: ToolButton20 and MYSQL1 search every linked MySQL server,
// ToolButton37 and POSTGRES1 the first linked PostgreSQL server. Their rows fill the result grid,
// whose content query for MySQL tables and columns is built here as well.
class LinkedSearchCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit LinkedSearchCommands(app::MainWindow &window);
    ~LinkedSearchCommands() override;

    void MYSQL1Click();
    void ToolButton20Click() { MYSQL1Click(); }
    void ToolButton37Click();

private:
    // The panel's request; Edit1 and Edit2 get their wildcards as the search shows them.
    LinkedSearchRequest readRequest();
    void findInMySqlTables(const QStringList &servers, const LinkedSearchRequest &request);
    void showRows(const QStringList &sql, const QString &searchText);

    std::unique_ptr<db::Query> m_qRes;
};

} // namespace search
