#include "app/gui/MainWindow.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SettingsError.h"
#include "app/ShellState.h"
#include "app/StartupLanguage.h"
#include "app/Translation.h"
#include "app/WindowPlacement.h"
#include "app/gui/BusyIndicator.h"
#include "app/gui/CommandBuilder.h"
#include "app/gui/CommandRegistry.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/CommandTable.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/LanguageMenu.h"
#include "app/gui/RightPanel.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/SearchPanel.h"
#include "app/gui/SplashWindow.h"
#include "app/gui/StatusBar.h"
#include "db/ServerRunner.h"
#include "toolbars/gui/ToolbarSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace app {

namespace {

int splashDuration = 2000;

// One literal, unbroken: it is the key of its translation.
// clang-format off
const QString kCancelUnanswered = QStringLiteral(
    "Сервер не отвечает на прерывание. Нажмите «Прервать» ещё раз, чтобы разорвать соединение.");
// clang-format on

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8("Поиск по базе данных"));
    // The designed 1531 x 703 (at least 1020 x 420), centred, within the screen's available area.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const WindowPlacement placement =
        PlaceWindow(QSize(1531, 703), QSize(1020, 420), screen ? screen->availableGeometry() : QRect());
    setMinimumSize(placement.minimumSize);
    setGeometry(placement.geometry);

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

    m_runner = std::make_unique<db::ServerRunner>(m_connection);
    m_busyIndicator = new BusyIndicator(*m_runner, this, m_statusBar);
    m_statusBar->addPermanentWidget(m_busyIndicator);
    // Status panel 0 as it was before it told the user how to end a stalled request.
    auto statusBeforeHint = std::make_shared<QString>();
    // The outcome of the previous command goes once a command starts work on the server: it would
    // otherwise read as this command's outcome (or stay up until one that sets a text).
    connect(m_runner.get(), &db::ServerRunner::requestStarted, this, [this] {
        if (!m_commandStarting)
            return;
        m_commandStarting = false;
        setStatusText(0, QString());
    });
    connect(m_runner.get(), &db::ServerRunner::cancelUnanswered, this, [this, statusBeforeHint] {
        *statusBeforeHint = statusText(0);
        setStatusText(0, Translate(kCancelUnanswered));
    });
    connect(m_runner.get(), &db::ServerRunner::requestFinished, this, [this, statusBeforeHint] {
        // The hint is about the request that has ended; the command shows its own outcome next.
        if (statusText(0) == Translate(kCancelUnanswered))
            setStatusText(0, *statusBeforeHint);
        // A close asked for while the server worked happens once the command has returned.
        if (m_closeRequested)
            QTimer::singleShot(0, this, [this] {
                m_closeRequested = false;
                close();
            });
    });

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

    auto *databases = widget<QComboBox>(QStringLiteral("ComboBox1"));
    // Only a pick by the user switches the database; the program's own selection does not.
    connect(databases, &QComboBox::activated, this, &MainWindow::ComboBox1Select);

    new SearchPanelBehaviour(this);
    registerCommands();
}

void MainWindow::setSplashDuration(int milliseconds)
{
    splashDuration = milliseconds;
}

void MainWindow::FormCreate()
{
    FFormCreating = true;
    try {
        CaptureFormTexts(this);
        BuildLanguageMenu(menu(QStringLiteral("Language1")), [this](QAction *item) { SelectLanguage(item); });
        ApplySavedLanguage();
        const QString saved = IniFile(AppPaths::settingsFilePath())
                                  .readString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"));
        if (!saved.isEmpty()) {
            const QList<QAction *> items = menu(QStringLiteral("Language1"))->actions();
            for (QAction *item : items) {
                if (item->toolTip().compare(saved, Qt::CaseInsensitive) == 0) {
                    item->trigger();
                    break;
                }
            }
        }
        if (saved.isEmpty() || !QFileInfo::exists(saved))
            ApplyDesktopLanguage();
        IniFile settings(AppPaths::settingsFilePath());
        toolbars::InitToolbarSettings(toolBar1(), settings);
        toolbars::InitToolbarSettings(toolBar2(), settings);
        toolbars::ApplyToolbarSettings(toolBar1(), settings);
        toolbars::ApplyToolbarSettings(toolBar2(), settings);
        if (ReloadUserTools)
            ReloadUserTools();
    } catch (...) {
        FFormCreating = false;
        ShowCommandError(this, std::current_exception());
        return;
    }
    FFormCreating = false;
    showSplash();
    setReloginMode(false);
    widget<QTableView>(QStringLiteral("DBGrid1"))->setToolTip(QString());
}

void MainWindow::showSplash()
{
    if (splashDuration <= 0)
        return;
    SplashWindow splash;
    splash.show();
    QApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(splashDuration));
}

void MainWindow::ApplySavedLanguage()
{
    const QString saved = IniFile(AppPaths::settingsFilePath())
                              .readString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"));
    if (saved.isEmpty() || !QFileInfo::exists(saved))
        return;
    LoadLanguageFile(saved);
    ApplyFormTranslation(this);
    if (m_connectionCaptions)
        m_connectionCaptions();
    if (!FFormCreating && ReloadUserTools)
        ReloadUserTools();
    CheckLanguageItem(menu(QStringLiteral("Language1")), saved);
}

void MainWindow::ApplyDesktopLanguage()
{
    // Not saved as the user's choice: the next start follows the desktop again.
    const QString file = DesktopLanguageFile();
    LoadLanguageFile(file);
    ApplyFormTranslation(this);
    CheckLanguageItem(menu(QStringLiteral("Language1")), file);
}

void MainWindow::SelectLanguage(QAction *item)
{
    if (!item || item->toolTip().isEmpty())
        return;
    if (serverBusy()) {
        // Refused, not queued: a server step may be translating its texts on the worker, and a
        // command's texts would come half in one language, half in the other. The menu keeps
        // showing the language in use.
        item->setChecked(false);
        CheckLanguageItem(menu(QStringLiteral("Language1")), currentLanguageFile());
        return;
    }
    auto *databases = widget<QComboBox>(QStringLiteral("ComboBox1"));
    const int selected = databases->currentIndex();
    const QString path = item->toolTip();
    LoadLanguageFile(path);
    setCurrentLanguageFile(path);
    SaveSettings(path, loginFields(), widget<QLineEdit>(QStringLiteral("Edit3"))->text(),
                 PasswordConsent::KeepStored);
    ApplyFormTranslation(this);
    if (m_connectionCaptions)
        m_connectionCaptions();
    if (!FFormCreating && ReloadUserTools)
        ReloadUserTools();
    databases->setCurrentIndex(selected);
    CheckLanguageItem(menu(QStringLiteral("Language1")), QString());
    item->setChecked(true);
}

void MainWindow::setLoginDialog(QWidget *dialog, std::function<LoginSettings()> fields)
{
    m_loginDialog = dialog;
    m_loginFields = std::move(fields);
}

LoginSettings MainWindow::loginFields() const
{
    return m_loginDialog && m_loginFields ? m_loginFields() : LoginSettings{};
}

void MainWindow::setConnectionCaptions(std::function<void()> apply)
{
    m_connectionCaptions = std::move(apply);
    if (m_connectionCaptions)
        m_connectionCaptions();
}

void MainWindow::setDatabases(const QStringList &names, int selected)
{
    auto *databases = widget<QComboBox>(QStringLiteral("ComboBox1"));
    databases->clear();
    databases->addItems(names);
    databases->setCurrentIndex(selected);
    m_databaseIndex = selected;

    QMenu *perDatabase = menu(QStringLiteral("N5"));
    perDatabase->clear(); // deletes the items it owns
    for (const QString &name : names) {
        // A single "&" would be taken for an accelerator mark and vanish from the caption ("R&D").
        QAction *item = perDatabase->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setEnabled(static_cast<bool>(N5Click));
        connect(item, &QAction::triggered, this, [this, name] {
            if (N5Click && !serverBusy())
                RunCommand(this, [this, name] { N5Click(name); });
        });
    }
}

void MainWindow::ComboBox1Select(int index)
{
    auto *databases = widget<QComboBox>(QStringLiteral("ComboBox1"));
    if (serverBusy()) {
        // Refused, not queued: the box shows the database the connection is still in.
        if (m_databaseIndex >= 0)
            databases->setCurrentIndex(m_databaseIndex);
        return;
    }
    m_databaseIndex = index;
    const QString name = databases->itemText(index);
    RunCommand(
        this, [this, name] { RunOnServer(*this, [this, &name] { m_connection.setCurrentDatabase(name); }); });
}

bool MainWindow::serverBusy() const
{
    return m_runner->isRunning() ||
           std::any_of(m_watchedRunners.cbegin(), m_watchedRunners.cend(),
                       [](const QPointer<db::ServerRunner> &runner) { return runner && runner->isRunning(); });
}

void MainWindow::watchRunner(db::ServerRunner &runner)
{
    m_watchedRunners.removeIf([](const QPointer<db::ServerRunner> &gone) { return gone.isNull(); });
    m_watchedRunners.append(&runner);
    m_busyIndicator->watch(runner);
    connect(&runner, &db::ServerRunner::requestFinished, this, [this] {
        if (m_closeRequested)
            QTimer::singleShot(0, this, [this] {
                m_closeRequested = false;
                close();
            });
    });
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MainWindow::FormShow()
{
    emit firstShown();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (serverBusy()) {
        // The running command is cancelled and returns first; the window closes after it.
        event->ignore();
        m_closeRequested = true;
        if (m_runner->isRunning())
            m_runner->cancel();
        const QList<QPointer<db::ServerRunner>> watched = m_watchedRunners;
        for (const QPointer<db::ServerRunner> &runner : watched) {
            if (runner && runner->isRunning())
                runner->cancel();
        }
        return;
    }
    const QString diskPath = widget<QLineEdit>(QStringLiteral("Edit3"))->text();
    const QString database = widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText();
    if (!diskPath.isEmpty() || !database.isEmpty()) {
        try {
            SaveSettings(currentLanguageFile(), loginFields(), diskPath, PasswordConsent::KeepStored);
        } catch (const SettingsError &error) {
            // The program still ends; the user learns that the last server was not remembered.
            Dialogs::error(this, error.message());
        }
    }
    event->accept();
    emit closed();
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

void MainWindow::setStatusText(int panel, const std::function<QString()> &compose)
{
    m_statusBar->setPanelText(panel, compose);
}

void MainWindow::beginCommand()
{
    m_commandStarting = true;
}

void MainWindow::endCommand()
{
    m_commandStarting = false;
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

bool MainWindow::isClaimed(const QString &name) const
{
    if (m_claimed.contains(name))
        return true;
    const QMenu *submenu = m_menus.value(name);
    if (!submenu)
        return false;
    const QList<QAction *> items = submenu->actions();
    return std::any_of(items.cbegin(), items.cend(), [this](const QAction *item) {
        return !item->isSeparator() && !item->objectName().isEmpty() && isClaimed(item->objectName());
    });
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
