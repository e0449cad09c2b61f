#pragma once

#include "app/gui/ImageList.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QToolBar;

namespace app {

class CommandsBase;
class StatusBar;

// The main window "Form2": the search panel on the left, the content pane and the table view on
// the right, the menus and the two toolbars. Every designed widget, menu item and tool button
// carries its design name as object name; those names are keys of the settings and language
// files. The window owns the program's shared state; the commands of each subsystem live in
// their own CommandsBase classes and reach the window through the accessors below.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // A menu item, submenu or tool button of the design tables by name; nullptr when unknown.
    QAction *action(const QString &name) const;
    QStringList actionNames() const;

    template <class T>
    T *widget(const QString &name) const
    {
        return findChild<T *>(name);
    }

    QMenu *menu(const QString &name) const;
    QToolBar *toolBar1() const;
    QToolBar *toolBar2() const;

    // The texts of the three status bar panels: 0 counts and results of the tools, 1 the server
    // line, 2 the version line.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);
    StatusBar *statusBar1() const { return m_statusBar; }

    ImageList &images() { return m_images; }
    // Shows image `index` of the shared list on a menu item or tool button.
    void setImageIndex(QAction *action, int index);
    int imageIndex(const QAction *action) const;

    // Commands: each commands object claims the actions it serves. Actions that nothing claims
    // belong to features not built yet and are disabled once all commands are registered.
    void claimAction(const QString &name);
    bool isClaimed(const QString &name) const { return m_claimed.contains(name); }

    // Search state shared between commands.
    QString SearchSource;       // "MSSQL", "MySQL" or "Postgres": which search filled the grid
    QString HighlightText;      // the last search text without "%"
    QString LinkedMySqlServers; // names of the linked MySQL servers, each preceded by ","

    // Shell state (see ShellState).
    bool reloginMode() const;
    void setReloginMode(bool on);
    QString currentLanguageFile() const;
    void setCurrentLanguageFile(const QString &path);

private:
    void registerCommands();
    void disableUnclaimedActions();

    ImageList m_images;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QSet<QString> m_claimed;
    StatusBar *m_statusBar = nullptr;
};

} // namespace app
