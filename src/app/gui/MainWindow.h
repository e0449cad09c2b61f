#pragma once

#include "app/LoginSettings.h"
#include "app/gui/ImageList.h"
#include "db/Connection.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;

namespace db {
class ServerRunner;
}

namespace app {

class BusyIndicator;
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

    // The creation steps that follow building the window: record the design texts, the Language
    // menu and the saved language, the toolbar layout, the splash. A failing step is shown and
    // ends them (the window stays usable).
    void FormCreate();
    bool formCreating() const { return FFormCreating; }

    // The program's one connection to the server.
    db::Connection &connection() { return m_connection; }
    // The worker that runs every server step of the window's commands (see RunOnServer).
    db::ServerRunner &serverRunner() const { return *m_runner; }
    // A server step runs (on the window's runner or on one it watches): every command that would
    // start server work is refused meanwhile, and so is a change of the interface language.
    bool serverBusy() const;
    // A runner of another connection that a command of the window uses (the table comparison's
    // second server): while it lives, its requests show the busy state, "Прервать" and Esc cancel
    // them, they make the window busy, and closing the window cancels them first.
    void watchRunner(db::ServerRunner &runner);

    // The login dialog (TForm1) that created this window, and how to read its fields.
    void setLoginDialog(QWidget *dialog, std::function<LoginSettings()> fields);
    QWidget *loginDialog() const { return m_loginDialog; }
    // The login dialog's current values; empty when there is no dialog.
    LoginSettings loginFields() const;

    // Language menu.
    void ApplySavedLanguage();
    // With no language saved: the desktop's language (see DesktopLanguageFile).
    void ApplyDesktopLanguage();
    void SelectLanguage(QAction *item);
    // Set by the user tools once they exist; run after a language change.
    std::function<void()> ReloadUserTools;

    // Run with the database name when one of the per-database items of the grid's pop-up menu
    // N5 is clicked; the items are disabled while nothing handles them.
    std::function<void(const QString &)> N5Click;
    // Replaces the database list of ComboBox1 and of the N5 submenu and selects `selected`
    // (-1 for none) without switching the connection's database.
    void setDatabases(const QStringList &names, int selected);

    // How long the splash stays (2000 ms); 0 skips it. Tests set 0.
    static void setSplashDuration(int milliseconds);

    // A menu item, submenu or tool button of the design tables by name; nullptr when unknown.
    QAction *action(const QString &name) const;
    QStringList actionNames() const;

    template <class T> T *widget(const QString &name) const { return findChild<T *>(name); }

    QMenu *menu(const QString &name) const;
    QToolBar *toolBar1() const;
    QToolBar *toolBar2() const;

    // Sets the title and the server and version lines for the connected server, now and again
    // after every language change (which resets those texts to their empty design texts).
    void setConnectionCaptions(std::function<void()> apply);

    // The texts of the three status bar panels: 0 counts and results of the tools, 1 the server
    // line, 2 the version line.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);
    // A text that a language change builds again (see StatusBar::setPanelText).
    void setStatusText(int panel, const std::function<QString()> &compose);

    // A command of the menus or toolbars starts and ends: its first server step clears status
    // panel 0, which still tells the outcome of the command before.
    void beginCommand();
    void endCommand();
    StatusBar *statusBar1() const { return m_statusBar; }

    ImageList &images() { return m_images; }
    // Shows image `index` of the shared list on a menu item or tool button.
    void setImageIndex(QAction *action, int index);
    int imageIndex(const QAction *action) const;

    // Commands: each commands object claims the actions it serves. Actions that nothing claims
    // belong to features not built yet and are disabled once all commands are registered. A
    // submenu is served when one of its items is: it exists to reach them.
    void claimAction(const QString &name);
    bool isClaimed(const QString &name) const;

    // Search state shared between commands.
    QString SearchSource;         // "MSSQL", "MySQL" or "Postgres": which search filled the grid
    QString HighlightText;        // the last search text without "%"
    QString LinkedMySqlServers;   // names of the linked MySQL servers, each preceded by ","
    QString LinkedPostgresServer; // the linked PostgreSQL server searched last

    // The searches through linked servers, for other commands to start (empty until they are
    // registered).
    std::function<void()> MYSQL1Click;
    std::function<void()> ToolButton37Click;

    // Shell state (see ShellState).
    bool reloginMode() const;
    void setReloginMode(bool on);
    QString currentLanguageFile() const;
    void setCurrentLanguageFile(const QString &path);

signals:
    // The window has closed: the program ends.
    void closed();
    // The window is shown for the first time (the saved server profiles join the "Сервер" menu).
    void firstShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void registerCommands();
    void ComboBox1Select(int index);
    void FormShow();
    void showSplash();
    void disableUnclaimedActions();

    ImageList m_images;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QSet<QString> m_claimed;
    StatusBar *m_statusBar = nullptr;
    db::Connection m_connection;
    std::unique_ptr<db::ServerRunner> m_runner; // after the connection: it goes first
    QList<QPointer<db::ServerRunner>> m_watchedRunners;
    BusyIndicator *m_busyIndicator = nullptr;
    QPointer<QWidget> m_loginDialog;
    std::function<LoginSettings()> m_loginFields;
    std::function<void()> m_connectionCaptions;
    bool FFormCreating = false;
    bool m_shown = false;
    bool m_closeRequested = false;
    bool m_commandStarting = false;
    int m_databaseIndex = -1; // the database picked last in ComboBox1
};

} // namespace app
