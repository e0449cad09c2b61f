#include "view/gui/ViewSwitch.h"

#include "app/Translation.h"
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QTableView>

namespace view {

namespace {

QTableView *tableView(const app::MainWindow &window)
{
    return window.widget<QTableView>(QStringLiteral("DBGrid2"));
}

} // namespace

bool IsTableViewShown(const app::MainWindow &window)
{
    // isHidden, not isVisible: the state must hold while the window itself is not shown.
    QTableView *grid = tableView(window);
    return grid && !grid->isHidden();
}

void switch2text(app::MainWindow &window)
{
    if (QTableView *grid = tableView(window))
        grid->hide();
    UpdateViewCommands(window);
}

void switch2table(app::MainWindow &window)
{
    if (QTableView *grid = tableView(window)) {
        grid->show();
        grid->raise();
    }
    UpdateViewCommands(window);
}

void UpdateViewCommands(app::MainWindow &window)
{
    const bool table = IsTableViewShown(window);
    if (QAction *n38 = window.action(QStringLiteral("N38")))
        n38->setChecked(table);
    if (QAction *n39 = window.action(QStringLiteral("N39")))
        n39->setChecked(!table);
    if (QAction *toggle = window.action(QStringLiteral("ToolButton17"))) {
        toggle->setChecked(table);
        window.setImageIndex(toggle, table ? 17 : 16);
        toggle->setToolTip(app::Translate(table ? QStringLiteral("Переключиться на текст")
                                                : QStringLiteral("Переключиться на таблицу")));
    }
    QAction *stopProcess = window.action(QStringLiteral("N19"));
    QAction *stopButton = window.action(QStringLiteral("ToolButton10"));
    if (stopProcess && stopButton)
        stopProcess->setEnabled(stopButton->isEnabled());
    if (QAction *excel = window.action(QStringLiteral("Excel2")))
        excel->setEnabled(table && window.isClaimed(QStringLiteral("Excel2")));
}

} // namespace view
