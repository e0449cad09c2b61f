#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/DocxWriter.h"
#include "support/TemporaryProgramFolder.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

const QString historyName = QString::fromUtf8("Обновления программы поиска по БД.docx");
const QString manualName = QString::fromUtf8("Руководство пользователя к программе.docx");
const QString missingManual =
    QString::fromUtf8("Отсутствует файл \"Руководство пользователя к программе.docx\" в каталоге программы!");

// What the About window showed while it was open.
struct Shown
{
    bool opened = false;
    QString caption, server, version, user, whatsNew;
    QPointer<QDialog> form;
};

} // namespace

class TestAboutCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TemporaryProgramFolder> m_folder;
    QWidget m_loginDialog;

    std::unique_ptr<app::MainWindow> mainWindow()
    {
        auto window = std::make_unique<app::MainWindow>();
        window->setStatusText(1, QStringLiteral("Server: db1"));
        window->setStatusText(2, QStringLiteral("SQL Server 16.0"));
        window->setLoginDialog(&m_loginDialog, [] {
            app::LoginSettings fields;
            fields.login = QStringLiteral("sa");
            return fields;
        });
        return window;
    }

    // Opens the About window from the menu item; the scripted responder shows it (which runs its
    // show handler) and reads it.
    Shown openAbout(app::ScriptedDialogs &dialogs)
    {
        Shown shown;
        dialogs.queueDialog([&shown](QDialog *form) {
            form->show();
            shown.opened = true;
            shown.form = form;
            shown.caption = form->windowTitle();
            shown.server = form->findChild<QLabel *>(QStringLiteral("Label2"))->text();
            shown.version = form->findChild<QLabel *>(QStringLiteral("Label3"))->text();
            shown.user = form->findChild<QLabel *>(QStringLiteral("Label4"))->text();
            shown.whatsNew = form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
            return int(QDialog::Accepted);
        });
        const auto window = mainWindow();
        window->action(QStringLiteral("N72"))->trigger();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        m_folder = std::make_unique<testsupport::TemporaryProgramFolder>();
    }
    void cleanup() { m_folder.reset(); }

    void aboutShowsTheLinesAndWhatIsNew()
    {
        m_folder->writeFile(historyName,
                            testsupport::DocxFromParagraphs(
                                {QString::fromUtf8("Версия 2.0"), QString::fromUtf8("Поиск по содержанию"),
                                 QString::fromUtf8("Версия 1.0"), QString::fromUtf8("Первый выпуск")}));
        app::ScriptedDialogs dialogs;
        const Shown shown = openAbout(dialogs);
        QVERIFY(shown.opened);
        QCOMPARE(shown.caption, QString::fromUtf8("О программе"));
        QCOMPARE(shown.server, QStringLiteral("Server: db1"));
        QCOMPARE(shown.version, QStringLiteral("SQL Server 16.0"));
        QCOMPARE(shown.user, QString::fromUtf8("Пользователь: sa"));
        QCOMPARE(shown.whatsNew,
                 QString::fromUtf8("Что нового в данной версии:\n\nВерсия 2.0\nПоиск по содержанию"));
        QVERIFY(dialogs.messages().isEmpty());
        QVERIFY(!shown.form); // destroyed on close
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void aboutUsesTheTranslatedWordAndNames()
    {
        auto &dictionary = app::translationDictionary();
        dictionary.insert(QString::fromUtf8("Версия"), QStringLiteral("Version"));
        dictionary.insert(QString::fromUtf8("Что нового в данной версии:"), QStringLiteral("What is new:"));
        dictionary.insert(QString::fromUtf8("Пользователь:"), QStringLiteral("User:"));
        // A name with a folder part is looked up beside the executable all the same.
        dictionary.insert(historyName, QStringLiteral("../History.docx"));
        m_folder->writeFile(
            QStringLiteral("History.docx"),
            testsupport::DocxFromParagraphs({QStringLiteral("Version 2"), QStringLiteral("new"),
                                             QStringLiteral("Version 1"), QStringLiteral("old")}));
        app::ScriptedDialogs dialogs;
        const Shown shown = openAbout(dialogs);
        QCOMPARE(shown.user, QStringLiteral("User: sa"));
        QCOMPARE(shown.whatsNew, QStringLiteral("What is new:\n\nVersion 2\nnew"));
    }

    void missingHistoryKeepsTheDesignLine()
    {
        app::ScriptedDialogs dialogs;
        const Shown shown = openAbout(dialogs);
        QVERIFY(shown.opened);
        QCOMPARE(shown.whatsNew, QString::fromUtf8("Новое в данной версии:"));
        QVERIFY(dialogs.messages().isEmpty());
    }

    void brokenHistoryIsReportedOnce()
    {
        const QString path = m_folder->writeFile(historyName, "not an archive");
        app::ScriptedDialogs dialogs;
        const Shown shown = openAbout(dialogs);
        QVERIFY(shown.opened);
        QCOMPARE(shown.whatsNew, QString::fromUtf8("Новое в данной версии:"));
        const QStringList errors = dialogs.texts(app::DialogRequest::Error);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(path), qPrintable(errors.first()));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void manualOpensFromEachTrigger_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("menu") << QStringLiteral("N27");
        QTest::newRow("tool button") << QStringLiteral("ToolButton4");
        QTest::newRow("hidden button") << QStringLiteral("Button4");
    }

    void manualOpensFromEachTrigger()
    {
        QFETCH(QString, trigger);
        const auto window = mainWindow();
        const auto run = [&] {
            if (QAction *action = window->action(trigger))
                action->trigger();
            else
                window->widget<QPushButton>(trigger)->click();
        };
        app::ScriptedDialogs dialogs;
        run();
        QCOMPARE(dialogs.texts(app::DialogRequest::OpenWithDefaultApplication), QStringList());
        QCOMPARE(dialogs.messages(), QStringList{missingManual});

        dialogs.clear();
        const QString path = m_folder->writeFile(manualName, "manual");
        run();
        QCOMPARE(dialogs.texts(app::DialogRequest::OpenWithDefaultApplication), QStringList{path});
        QVERIFY(dialogs.messages().isEmpty());
    }

    void translatedManualNameStaysInTheProgramFolder_data()
    {
        QTest::addColumn<QString>("translated");
        QTest::newRow("parent folder") << QStringLiteral("../Manual.docx");
        QTest::newRow("absolute") << QStringLiteral("/tmp/elsewhere/Manual.docx");
        QTest::newRow("plain") << QStringLiteral("Manual.docx");
    }

    void translatedManualNameStaysInTheProgramFolder()
    {
        QFETCH(QString, translated);
        app::translationDictionary().insert(manualName, translated);
        const QString path = m_folder->writeFile(QStringLiteral("Manual.docx"), "manual");
        const auto window = mainWindow();
        app::ScriptedDialogs dialogs;
        window->action(QStringLiteral("N27"))->trigger();
        QCOMPARE(dialogs.texts(app::DialogRequest::OpenWithDefaultApplication), QStringList{path});
    }

    void failedOpenIsReported()
    {
        const QString path = m_folder->writeFile(manualName, "manual");
        const auto window = mainWindow();
        app::ScriptedDialogs dialogs;
        dialogs.queueAnswer(false);
        window->action(QStringLiteral("N27"))->trigger();
        QCOMPARE(dialogs.texts(app::DialogRequest::Error),
                 QStringList{QString::fromUtf8("Не удалось открыть файл \"") + path + QStringLiteral("\"")});
    }
};

QTEST_MAIN(TestAboutCommands)
#include "tst_AboutCommands.moc"
