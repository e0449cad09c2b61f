#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "toolbars/gui/ToolbarSetupForm.h"
#include "toolbars/gui/UserToolCommands.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

// The user tools through the real main window: loading them from the settings file into the
// second toolbar and "Мои инструменты", and running their SQL files against the scripted server.
class TestUserToolCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    toolbars::UserToolCommands &commands() const
    {
        return *window->findChild<toolbars::UserToolCommands *>(QString(), Qt::FindDirectChildrenOnly);
    }
    QMenu *toolsMenu() const { return window->menu(u"UserToolbarEditor"_s); }

    // The menu as captions, "-" for a separator.
    QStringList menuLines() const
    {
        QStringList lines;
        for (const QAction *item : toolsMenu()->actions())
            lines << (item->isSeparator() ? u"-"_s : item->text());
        return lines;
    }

    // The user tool buttons of ToolBar2: "ID" or "ID hidden", with the image index.
    QStringList buttons() const
    {
        QStringList lines;
        for (const QAction *action : window->toolBar2()->actions()) {
            if (!action->objectName().startsWith(u"USERBTN_"_s))
                continue;
            lines << action->objectName() + (action->isVisible() ? QString() : u" hidden"_s);
        }
        return lines;
    }

    QAction *button(const QString &id) const
    {
        for (QAction *action : window->toolBar2()->actions())
            if (action->objectName() == id)
                return action;
        return nullptr;
    }

    void load(const QByteArray &ini)
    {
        folder->writeFile(u"Morvex.ini"_s, ini);
        window->ReloadUserTools();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One result-mode tool (or command mode) running `file`.
    void runTool(const QString &file, const char *mode = "RESULT", const QVariant &confirm = {})
    {
        load("[USER_TOOLBAR]\nCount=1\n[USERBTN_1]\nHint=Tool\nMode=" + QByteArray(mode) +
             "\nSQLFile=" + file.toUtf8() + "\n");
        server->clearRequests();
        dialogs->clear();
        if (confirm.isValid())
            dialogs->queueAnswer(confirm);
        button(u"USERBTN_1"_s)->trigger();
    }

    QStringList batchesSent() const
    {
        QStringList sent;
        for (const TdsRequest &request : server->requests())
            if (!request.sql.contains(u"@@TRANCOUNT"_s))
                sent << request.sql;
        return sent;
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->answer(QRegularExpression(u"^select \\* from t"_s),
                       TdsReply().resultSet({{u"a"_s, TdsType::Int}, {u"b"_s, TdsType::NVarChar, 20}},
                                            {{1, u"x"_s}, {2, QVariant()}, {3, u"z"_s}}));
        server->answer(QRegularExpression(u"^fail"_s),
                       TdsReply().error(102, u"Incorrect syntax near 'fail'."_s));
        server->answer(QRegularExpression(u"^update t\\r\\n select @@ROWCOUNT cnt$"_s),
                       TdsReply().rowCount(4).resultSet({{u"cnt"_s, TdsType::Int}}, {{4}}));
        server->answer(QRegularExpression(u"^update t"_s), TdsReply().rowCount(0));
        server->answer(QRegularExpression(u"."_s, QRegularExpression::DotMatchesEverythingOption),
                       TdsReply().resultSet({{u"echo"_s, TdsType::NVarChar, 100}}, {{u"e"_s}}));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("modes");
        QTest::newRow("hints, modes, visibility")
            << QByteArray(
                   "[TOOLBAR]\nUSERBTN_4=0\n[USER_TOOLBAR]\nCount=4\n[USERBTN_1]\nHint=Daily\nMode=command\n"
                   "[USERBTN_2]\nHint= \n[USERBTN_3]\nHint=Sizes\n[USERBTN_4]\nHint=Odd\nMode=xyz\n")
            << QStringList{u"Настроить..."_s, u"-"_s, u"Daily"_s, u"Sizes"_s, u"Odd"_s}
            << QStringList{u"USERBTN_1"_s, u"USERBTN_3"_s, u"USERBTN_4 hidden"_s}
            << QStringList{u"command"_s, u"result"_s, u"result"_s};
        QTest::newRow("non-numeric Count")
            << QByteArray("[USER_TOOLBAR]\nCount=x\n[USERBTN_1]\nHint=A\n")
            << QStringList{u"Настроить..."_s, u"-"_s} << QStringList{} << QStringList{};
        QTest::newRow("huge Count") << QByteArray(
                                           "[USER_TOOLBAR]\nCount=2000000000\n[USERBTN_9]\nHint=Nine\n")
                                    << QStringList{u"Настроить..."_s, u"-"_s, u"Nine"_s}
                                    << QStringList{u"USERBTN_9"_s} << QStringList{u"result"_s};
    }

    void load()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, modes);
        load(ini);
        QCOMPARE(menuLines(), menu);
        QCOMPARE(this->buttons(), buttons);
        QStringList loadedModes;
        for (const auto &tool : commands().userTools())
            loadedModes << (tool->Mode == toolbars::utmCommand ? u"command"_s : u"result"_s);
        QCOMPARE(loadedModes, modes);
        // Hidden buttons keep their menu items; missing TOOLBAR keys are written as 1.
        for (const QAction *item : toolsMenu()->actions())
            QVERIFY(item->isVisible());
        const app::IniFile settings(app::AppPaths::settingsFilePath());
        for (const QString &id : buttons) {
            const QStringList parts = id.split(u' ');
            QCOMPARE(settings.readString(u"TOOLBAR"_s, parts[0]), parts.size() > 1 ? u"0"_s : u"1"_s);
        }
    }

    void missingToolbarKeyIsWrittenWithoutTouchingOtherBytes()
    {
        const QByteArray legacy = "[USERBTN_1]\r\nHint=Caf\xE9\r\nSQLFile=c:\\x.sql\r\n";
        load("[USER_TOOLBAR]\r\nCount=1\r\n" + legacy);
        QFile file(app::AppPaths::settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains(legacy));
        QVERIFY(written.contains("[TOOLBAR]\r\nUSERBTN_1=1\r\n"));
    }

    void iconsFallBackAndLaterToolsLoad()
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder->filePath(u"good.png"_s)));
        const QString broken = folder->writeFile(u"broken.ico"_s, "not an icon");
        const int builtIn = window->images().count();
        load("[USER_TOOLBAR]\nCount=4\n[USERBTN_1]\nHint=Broken\nIcon=" + broken.toUtf8() +
             "\n[USERBTN_2]\nHint=Missing\nIcon=" + folder->filePath(u"none.ico"_s).toUtf8() +
             "\n[USERBTN_3]\nHint=Windows\nIcon=system:shell32.dll,3\n[USERBTN_4]\nHint=Good\nIcon=" +
             folder->filePath(u"good.png"_s).toUtf8() + "\n");
        QCOMPARE(buttons().size(), 4);
        for (const char *id : {"USERBTN_1", "USERBTN_2", "USERBTN_3"})
            QCOMPARE(window->imageIndex(button(QString::fromLatin1(id))), 35);
        QCOMPARE(window->imageIndex(button(u"USERBTN_4"_s)), builtIn);
        QCOMPARE(window->images().count(), builtIn + 1);
        QVERIFY(!window->images().icon(builtIn).pixmap(16, 16).isNull());

        // A language change reloads: translated, nothing twice, no images piled up.
        folder->copyBuiltLanguageFiles();
        QAction english;
        english.setToolTip(folder->filePath(u"lang_en.txt"_s));
        window->SelectLanguage(&english);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(menuLines(), (QStringList{u"Configure..."_s, u"-"_s, u"Broken"_s, u"Missing"_s, u"Windows"_s,
                                           u"Good"_s}));
        QCOMPARE(buttons().size(), 4);
        QCOMPARE(window->findChildren<QAction *>(u"USERBTN_4"_s).size(), 1);
        QCOMPARE(window->images().count(), builtIn + 1);
    }

    void startLoadsToolsAndLayoutDialogListsThem()
    {
        folder->writeFile(u"Morvex.ini"_s,
                          "[USER_TOOLBAR]\nCount=2\n[USERBTN_1]\nHint=First\n[USERBTN_2]\nHint=Second\n");
        app::MainWindow::setSplashDuration(0);
        window->FormCreate();
        QCOMPARE(buttons(), (QStringList{u"USERBTN_1"_s, u"USERBTN_2"_s}));

        toolbars::ToolbarSetupForm form(window.get(), app::AppPaths::settingsFilePath(), window->toolBar1(),
                                        window->toolBar2(), window->images());
        const QList<QListWidgetItem *> found = form.list2()->findItems(u"Second"_s, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QVERIFY(!form.list2()->findItems(u"First"_s, Qt::MatchExactly).isEmpty());
        found.first()->setCheckState(Qt::Unchecked);
        form.OkClick();
        QCOMPARE(buttons(), (QStringList{u"USERBTN_1"_s, u"USERBTN_2 hidden"_s}));
        QVERIFY(menuLines().contains(u"Second"_s));
        QCOMPARE(app::IniFile(app::AppPaths::settingsFilePath()).readString(u"TOOLBAR"_s, u"USERBTN_2"_s),
                 u"0"_s);
    }

    void resultShownInTableView()
    {
        const QString file = folder->writeFile(u"q.sql"_s, "\r\n select * from t\r\nwhere a > 0 \r\n\r\n");
        runTool(file);
        QCOMPARE(batchesSent(), QStringList{u"select * from t\r\nwhere a > 0"_s});
        QVERIFY(dialogs->messages().isEmpty());
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(view::TableView::of(*window).model().rowCount(), 3);
        QCOMPARE(window->statusText(0), u"Найдено результатов: 3"_s);
        QVERIFY(!QApplication::overrideCursor());
    }

    void commandAskedFirst()
    {
        const QString file = folder->writeFile(u"c.sql"_s, "update t");
        runTool(file, "command", false);
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation),
                 QStringList{u"Выполнить запрос на сервере?"_s});
        QVERIFY(batchesSent().isEmpty());
        QVERIFY(!QApplication::overrideCursor());

        runTool(file, "command", true);
        QCOMPARE(batchesSent(), QStringList{u"update t\r\n select @@ROWCOUNT cnt"_s});
        QCOMPARE(window->statusText(0), u"Запрос выполнен."_s);
        QCOMPARE(dialogs->messages(), QStringList{u"Запрос выполнен."_s});
        QVERIFY(!QApplication::overrideCursor());
    }

    void serverErrorAndNoResultSet()
    {
        runTool(folder->writeFile(u"f.sql"_s, "fail"));
        QCOMPARE(dialogs->messages(),
                 QStringList{u"При выполнении запроса возникла ошибка в классе DatabaseError\r\n"
                             "Сообщение об ошибке: Incorrect syntax near 'fail'."_s});
        QVERIFY(!view::IsTableViewShown(*window));

        runTool(folder->writeFile(u"q.sql"_s, "select * from t"));
        runTool(folder->writeFile(u"u.sql"_s, "update t"));
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY(dialogs->messages().first().startsWith(
            u"При выполнении запроса возникла ошибка в классе DatabaseError"_s));
        QCOMPARE(view::TableView::of(*window).model().rowCount(), 3);
    }

    void filesThatSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty path") << QString() << QByteArray() << u"Не указан SQL-файл."_s;
        QTest::newRow("missing") << u"none.sql"_s << QByteArray() << u"SQL-файл не найден:\r\n%1"_s;
        QTest::newRow("folder") << u"."_s << QByteArray() << u"Не удалось прочитать SQL-файл:\r\n%1"_s;
        QTest::newRow("blank") << u"blank.sql"_s << QByteArray(" \r\n\t\r\n") << u"SQL-файл пуст."_s;
        QTest::newRow("code page 1251")
            << u"cp.sql"_s << QByteArray("select '\xCF\xF0\xE8'")
            << u"SQL-файл не в кодировке UTF-8 и без метки порядка байтов:\r\n%1"_s;
    }

    void filesThatSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString path;
        if (!name.isEmpty())
            path = bytes.isEmpty() ? folder->filePath(name) : folder->writeFile(name, bytes);
        if (name == u"."_s)
            path = folder->path();
        runTool(path, "COMMAND", true);
        QCOMPARE(dialogs->messages(), QStringList{message.contains(u"%1"_s) ? message.arg(path) : message});
        QVERIFY(dialogs->texts(app::DialogRequest::Confirmation).isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = u"select N'Привет, €'"_s;
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-16LE BOM")
            << QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(text);
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        runTool(folder->writeFile(u"e.sql"_s, bytes));
        QCOMPARE(batchesSent(), QStringList{u"select N'Привет, €'"_s});
        QVERIFY(dialogs->messages().isEmpty());
    }
};

QTEST_MAIN(TestUserToolCommands)
#include "tst_UserToolCommands.moc"
