#include "search/gui/SearchControls.h"

#include "app/gui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>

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

} // namespace search
