#pragma once

#include "app/gui/CommandsBase.h"

#include <memory>

namespace db {
class Query;
}

namespace admin {

// The server reports of the "Статистика" menu after the wait statistics: tempdb usage (a message
// box), linked servers, backups, CPU and disk per database, database sizes, the files and table
// sizes of the selected database and its table activity over a period. The table reports run in
// the shared report frame; tempdb and the activity have queries of their own.
class ServerReports : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ServerReports(app::MainWindow &window);
    ~ServerReports() override;

    void tempdb1Click();
    void N54Click();
    void N61Click();
    void N63Click();
    void N68Click();
    void N70Click();
    void N64Click();
    void N65Click();
    void N66Click();
    // itemName: the clicked item, N74 to N78, which chooses the period.
    void N74Click(const QString &itemName);

private:
    QString selectedDatabase() const;

    std::unique_ptr<db::Query> m_QRun;
    std::unique_ptr<db::Query> m_qDBActivity;
};

} // namespace admin
