#include "app/gui/MainWindow.h"

#include "app/ShellState.h"
#include "app/gui/CommandBuilder.h"
#include "app/gui/CommandRegistry.h"
#include "app/gui/CommandTable.h"
#include "app/gui/RightPanel.h"
#include "app/gui/SearchPanel.h"
#include "app/gui/StatusBar.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>

namespace app {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8("Поиск по базе данных"));
    setMinimumSize(1020, 420);
    resize(1531, 703);

    BuiltCommands built;
    BuildMenus(this, m_images, built);
    QToolBar *toolBar1 = BuildToolBar(this, 1, m_images, built);
    QToolBar *toolBar2 = BuildToolBar(this, 2, m_images, built);
    m_actions = std::move(built.actions);
    m_menus = std::move(built.menus);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    QWidget *left = BuildLeftPanel(splitter, toolBar1, toolBar2);
    QWidget *right = BuildRightPanel(splitter);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({897, 634});
    setCentralWidget(splitter);

    m_statusBar = new StatusBar({200, 600, 300}, this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(m_statusBar);

    // Hidden design buttons that carry commands of their own (change server, help).
    auto *changeServer = new QPushButton(QStringLiteral("Button3"), this);
    changeServer->setObjectName(QStringLiteral("Button3"));
    changeServer->setVisible(false);
    auto *help = new QPushButton(QString::fromUtf8("Помощь"), this);
    help->setObjectName(QStringLiteral("Button4"));
    help->setVisible(false);

    auto *grid = widget<QTableView>(QStringLiteral("DBGrid1"));
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &position) {
        menu(QStringLiteral("PopupMenu1"))->popup(grid->viewport()->mapToGlobal(position));
    });

    new SearchPanelBehaviour(this);
    registerCommands();
}

MainWindow::~MainWindow() = default;

void MainWindow::registerCommands()
{
    CreateRegisteredCommands(*this);
    disableUnclaimedActions();
}

void MainWindow::disableUnclaimedActions()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *action = it.value();
        if (action->isSeparator() || action->menu() || m_claimed.contains(it.key()))
            continue;
        action->setEnabled(false);
    }
}

QAction *MainWindow::action(const QString &name) const
{
    return m_actions.value(name);
}

QStringList MainWindow::actionNames() const
{
    return m_actions.keys();
}

QMenu *MainWindow::menu(const QString &name) const
{
    return m_menus.value(name);
}

QToolBar *MainWindow::toolBar1() const
{
    return widget<QToolBar>(QStringLiteral("ToolBar1"));
}

QToolBar *MainWindow::toolBar2() const
{
    return widget<QToolBar>(QStringLiteral("ToolBar2"));
}

QString MainWindow::statusText(int panel) const
{
    return m_statusBar->panelText(panel);
}

void MainWindow::setStatusText(int panel, const QString &text)
{
    m_statusBar->setPanelText(panel, text);
}

void MainWindow::setImageIndex(QAction *action, int index)
{
    action->setProperty(kImageIndexProperty, index);
    action->setIcon(m_images.icon(index));
}

int MainWindow::imageIndex(const QAction *action) const
{
    const QVariant index = action->property(kImageIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

void MainWindow::claimAction(const QString &name)
{
    m_claimed.insert(name);
}

bool MainWindow::reloginMode() const
{
    return shellState().ReloginMode;
}

void MainWindow::setReloginMode(bool on)
{
    shellState().ReloginMode = on;
}

QString MainWindow::currentLanguageFile() const
{
    return shellState().CurrentLanguageFile;
}

void MainWindow::setCurrentLanguageFile(const QString &path)
{
    shellState().CurrentLanguageFile = path;
}

} // namespace app
