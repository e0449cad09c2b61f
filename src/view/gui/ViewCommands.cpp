#include "view/gui/ViewCommands.h"

#include "search/ResultRow.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/TableView.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace view {

ViewCommands::ViewCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    ResultGrid::of(window);
    ContentPane::of(window);
    TableView::of(window);
    connectAction(QStringLiteral("N39"), [this] { N39Click(); });
    connectAction(QStringLiteral("N38"), [this] { N38Click(); });
    connectAction(QStringLiteral("ToolButton17"), [this] { ToolButton17Click(); });
    connectAction(QStringLiteral("N1"), [this] { N1Click(); });
    for (const char *name : {"MSSQLServerStudio1", "MSSQLServerStudion1", "ToolButton29"})
        connectAction(QString::fromLatin1(name), [this] { ContentPane::of(this->window()).OpenInExternalEditor(); });
    UpdateViewCommands(window);
}

// Each item takes the other's check mark, the other the opposite: either item toggles the view.
void ViewCommands::N39Click()
{
    QAction *text = window().action(QStringLiteral("N39"));
    QAction *table = window().action(QStringLiteral("N38"));
    text->setChecked(table->isChecked());
    table->setChecked(!text->isChecked());
    table->isChecked() ? switch2table(window()) : switch2text(window());
}

void ViewCommands::N38Click()
{
    QAction *text = window().action(QStringLiteral("N39"));
    QAction *table = window().action(QStringLiteral("N38"));
    table->setChecked(text->isChecked());
    text->setChecked(!table->isChecked());
    table->isChecked() ? switch2table(window()) : switch2text(window());
}

void ViewCommands::ToolButton17Click()
{
    // The triggered action has already toggled its check state: N39's state before the click
    // decides, exactly as the button's own click does.
    N39Click();
}

void ViewCommands::N1Click()
{
    const QVariant name = ResultGrid::of(window()).currentValue(search::ResultColumn::xn);
    QGuiApplication::clipboard()->setText(name.toString());
}

} // namespace view
