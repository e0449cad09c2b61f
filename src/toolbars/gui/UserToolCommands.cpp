#include "toolbars/gui/UserToolCommands.h"

#include "app/AppPaths.h"
#include "app/IniSnapshot.h"
#include "app/SettingsError.h"
#include "app/Translation.h"
#include "app/gui/CommandBuilder.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/OpenTransactionWarning.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "processes/gui/ReportFrame.h"
#include "toolbars/SystemIconSpec.h"
#include "toolbars/UserToolSql.h"
#include "toolbars/gui/SystemIcons.h"
#include "toolbars/gui/ToolbarSettings.h"
#include "toolbars/gui/UserToolbarEditorForm.h"
#include "tools/SqlBatches.h"
#include "tools/SqlTextRun.h"
#include "tools/gui/QueryCommands.h"
#include "view/gui/TableView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>

namespace toolbars {

using namespace Qt::StringLiterals;

namespace {

// The image of "Мои инструменты": a tool without an icon of its own would draw nothing on a
// toolbar that shows icons only.
constexpr int kUserToolsImage = 35;

QString lineBreak()
{
    return u"\r\n"_s;
}

// The tool's own error message (the common one misspells its lead-in); for a file of several
// batches it names the one that failed.
QString RunErrorMessage(const QString &className, const QString &message, int failedBatch = 0,
                        qsizetype batchCount = 1)
{
    const QString batch = batchCount > 1 && failedBatch > 0
                              ? app::Translate(u"Пакет "_s) + QString::number(failedBatch) + u": "_s
                              : QString();
    return app::Translate(u"При выполнении запроса возникла ошибка в классе "_s) + className + lineBreak() +
           app::Translate(u"Сообщение об ошибке: "_s) + batch + message;
}

} // namespace

UserToolCommands::UserToolCommands(app::MainWindow &window) : CommandsBase(window)
{
    window.claimAction(u"UserToolbarEditor"_s);
    window.ReloadUserTools = [this] { ReloadUserTools(); };
}

// The window outlives its commands only while it is being destroyed; nothing reloads then.
UserToolCommands::~UserToolCommands() = default;

void UserToolCommands::ClearUserTools()
{
    // Taken out at once, destroyed later: "Настроить..." reloads the tools from its own click.
    const auto discard = [](QWidget *owner, QAction *action) {
        if (!action)
            return;
        owner->removeAction(action);
        action->deleteLater();
    };
    QMenu *menu = window().menu(u"UserToolbarEditor"_s);
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items)
        discard(menu, item);
    for (const std::shared_ptr<TUserToolInfo> &tool : std::as_const(FUserTools))
        discard(window().toolBar2(), tool->Button);
    FUserTools.clear();
}

void UserToolCommands::LoadUserTools()
{
    ClearUserTools();
    QMenu *menu = window().menu(u"UserToolbarEditor"_s);
    menu->addAction(app::Translate(u"Настроить..."_s), this, [this] {
        if (!window().serverBusy())
            app::RunCommand(&window(), [this] { OpenUserToolbarEditor(); });
    });
    menu->addSeparator();

    const QString path = app::AppPaths::settingsFilePath();
    const QList<TUserToolItem> items = ReadUserTools(app::ReadIniSnapshot(path));
    try {
        app::IniDocument document = app::ReadIniSnapshotForWriting(path);
        if (AddMissingToolbarKeys(document, items))
            app::StoreIniSnapshot(path, document);
    } catch (const app::SettingsError &) {
        // A read-only settings file costs nothing here: the tools load, shown as the default says.
    }
    for (const TUserToolItem &item : items) {
        auto tool = std::make_shared<TUserToolInfo>();
        static_cast<TUserToolItem &>(*tool) = item;
        FUserTools.append(tool);
        CreateUserToolButton(*tool);
        runOnTrigger(tool->Button, tool);
        runOnTrigger(tool->MenuItem, tool);
    }
    NormalizeToolbarSeparators(window().toolBar2());
}

void UserToolCommands::ReloadUserTools()
{
    LoadUserTools();
    NormalizeToolbarSeparators(window().toolBar2());
}

void UserToolCommands::runOnTrigger(QAction *action, const std::shared_ptr<TUserToolInfo> &tool)
{
    const std::weak_ptr<TUserToolInfo> record = tool;
    connect(action, &QAction::triggered, this, [this, record, button = action == tool->Button] {
        if (window().serverBusy())
            return;
        const std::shared_ptr<TUserToolInfo> found = record.lock();
        app::RunCommand(&window(), [&] {
            if (found) {
                RunUserTool(*found);
                return;
            }
            app::Dialogs::information(
                &window(), app::Translate(button ? u"Не найдены параметры пользовательской кнопки."_s
                                                 : u"Не найдены параметры пользовательского инструмента."_s));
        });
    });
}

int UserToolCommands::LoadUserToolIcon(const QString &iconText)
{
    // The shared image list only grows and its indexes never move, so an image added by an
    // earlier load is used again while its source is unchanged: reloads do not pile images up.
    PrepareIconTheme(); // the theme's name is part of a system icon's key
    const QString text = iconText.trimmed();
    QString key;
    if (IsSystemIconSpec(text)) {
        key = u"system|"_s + QIcon::themeName() + u'|' + text.toLower();
    } else if (const QFileInfo file(text); !text.isEmpty() && file.isFile()) {
        key = text + u'|' + QString::number(file.size()) + u'|' +
              QString::number(file.lastModified().toMSecsSinceEpoch());
    } else {
        return -1;
    }
    if (const auto known = m_iconImages.constFind(key); known != m_iconImages.constEnd())
        return known.value();
    const QIcon icon = LoadToolIcon(text);
    const int index = icon.isNull() ? -1 : window().images().add(icon);
    m_iconImages.insert(key, index);
    return index;
}

void UserToolCommands::CreateUserToolButton(TUserToolInfo &tool)
{
    QToolBar *toolBar = window().toolBar2();
    auto *button = new QAction(tool.Hint, toolBar);
    button->setObjectName(tool.ID);
    button->setToolTip(tool.Hint);
    const int image = LoadUserToolIcon(tool.IconFile);
    window().setImageIndex(button, image >= 0 ? image : kUserToolsImage);
    toolBar->addAction(button);
    if (QWidget *widget = toolBar->widgetForAction(button)) {
        widget->setObjectName(tool.ID);
        widget->setFixedSize(app::kToolButtonWidth, app::kToolButtonHeight);
    }
    button->setVisible(tool.Visible);
    tool.Button = button;

    QMenu *menu = window().menu(u"UserToolbarEditor"_s);
    auto *item = new QAction(tool.Hint, menu);
    item->setToolTip(tool.Hint);
    if (image >= 0)
        window().setImageIndex(item, image);
    menu->addAction(item);
    tool.MenuItem = item;
}

void UserToolCommands::OpenUserToolbarEditor()
{
    {
        const std::unique_ptr<UserToolbarEditorForm> editor(
            CreateEditor(&window(), app::AppPaths::settingsFilePath()));
        app::Dialogs::exec(editor.get());
    }
    ReloadUserTools();
}

void UserToolCommands::RunUserTool(const TUserToolInfo &tool)
{
    app::MainWindow &w = window();
    const QString path = tool.SQLFile.trimmed();
    if (path.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"Не указан SQL-файл."_s));
        return;
    }
    const UserToolSql sql = ReadUserToolSql(path);
    switch (sql.status) {
    case UserToolSql::Missing:
        app::Dialogs::information(&w, app::Translate(u"SQL-файл не найден:"_s) + lineBreak() + path);
        return;
    case UserToolSql::Unreadable:
        app::Dialogs::information(&w,
                                  app::Translate(u"Не удалось прочитать SQL-файл:"_s) + lineBreak() + path);
        return;
    case UserToolSql::NotText:
        app::Dialogs::information(
            &w, app::Translate(u"SQL-файл не в кодировке UTF-8 и без метки порядка байтов:"_s) + lineBreak() +
                    path);
        return;
    case UserToolSql::Read:
        break;
    }
    if (sql.text.isEmpty()) {
        app::Dialogs::information(&w, app::Translate(u"SQL-файл пуст."_s));
        return;
    }
    const QList<tools::SqlBatch> batches = tools::SplitSqlBatches(sql.text);

    if (tool.Mode == utmCommand &&
        !app::Dialogs::confirm(&w, app::Translate(u"Выполнить запрос на сервере?"_s),
                               app::Translate(u"Подтверждение"_s)))
        return;

    app::WaitCursor wait;
    auto *queries = w.findChild<tools::QueryCommands *>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(queries);
    // As designed: a result goes through the table view's query QTable, a command through QRun.
    db::Query &query = tool.Mode == utmCommand ? queries->qRun() : processes::ReportFrame::of(w).QTable();
    tools::SqlTextRun run(query);
    try {
        if (tool.Mode == utmCommand) {
            app::RunOnServer(w, [&] { return run.execute(batches); });
            const QString done = app::Translate(u"Запрос выполнен."_s);
            w.setStatusText(0, done);
            app::Dialogs::information(&w, done);
            return;
        }
        const db::ResultSet rows = app::RunOnServer(w, [&] { return run.open(batches); });
        if (rows.columnCount() == 0) {
            // The view keeps what it showed: there is nothing to replace it with.
            app::Dialogs::information(
                &w, RunErrorMessage(u"DatabaseError"_s, app::Translate(u"Запрос не вернул набора данных"_s)));
            return;
        }
        view::TableView::of(w).show(rows);
        w.setStatusText(0, app::Translate(u"Найдено результатов:"_s) + QLatin1Char(' ') +
                               QString::number(rows.rowCount()));
    } catch (const db::ConnectionDroppedError &) {
        app::ShowCommandError(&w, std::current_exception());
    } catch (const db::CancelledError &) {
        // The user's text may have opened a transaction that the cancel left open.
        app::ShowCommandError(&w, std::current_exception());
        app::WarnOfOpenTransaction(w);
    } catch (const db::DatabaseError &error) {
        app::Dialogs::information(
            &w, RunErrorMessage(error.className(), error.message(), run.failedBatch(), batches.size()));
        if (dynamic_cast<const db::TimeoutError *>(&error))
            app::WarnOfOpenTransaction(w);
    }
}

} // namespace toolbars
