#include "search/gui/SearchControls.h"

#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"
#include "db/ServerRunner.h"
#include "search/ObjectSearchRequest.h"
#include "view/gui/ResultGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QProgressBar>

#include <cmath>

namespace search {

bool isChecked(app::MainWindow &window, const QString &name)
{
    auto *box = window.widget<QAbstractButton>(name);
    return box && box->isChecked();
}

void enableIfServed(app::MainWindow &window, const QString &name, bool on)
{
    if (QAction *action = window.action(name))
        action->setEnabled(on && window.isClaimed(name));
}

void StartNewResult(app::MainWindow &window)
{
    view::ResultGrid::of(window).clear();
    enableIfServed(window, QStringLiteral("ToolButton19"), false);
    enableIfServed(window, QStringLiteral("Excel1"), false);
    window.setStatusText(0, QString());
}

QString CancelledSearchStatusText(int rowCount)
{
    return app::CancelledStatusText() + QStringLiteral(". ") + FoundStatusText(rowCount);
}

std::function<void(qint64 done, qint64 total)> ProgressToBar(app::MainWindow &window)
{
    db::ServerRunner *runner = &window.serverRunner();
    const QPointer<QProgressBar> bar = window.widget<QProgressBar>(QStringLiteral("ProgressBar1"));
    return [runner, bar](qint64 done, qint64 total) {
        if (total <= 0)
            return;
        const int percent = int(std::lround(double(done) * 100 / double(total)));
        runner->post([bar, percent] {
            if (bar)
                bar->setValue(percent);
        });
    };
}

} // namespace search
