#include "app/gui/OpenTransactionWarning.h"

#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RunOnServer.h"
#include "db/OpenTransactions.h"

namespace app {

void WarnOfOpenTransaction(MainWindow &window)
{
    db::Connection &connection = window.connection();
    const int open = RunOnServer(window, [&connection] { return db::OpenTransactionCount(connection); });
    if (open <= 0)
        return;
    const QString warning = Translate(QStringLiteral("На соединении осталась открытая транзакция"));
    const QString shown = window.statusText(0);
    window.setStatusText(0, shown.isEmpty() ? warning : shown + QStringLiteral(". ") + warning);
}

} // namespace app
