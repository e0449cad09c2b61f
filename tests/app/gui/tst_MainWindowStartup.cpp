#include "app/IniFile.h"
#include "app/ShellState.h"
#include "app/Translation.h"
#include "app/gui/CommandTable.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "app/gui/SplashWindow.h"
#include "support/TemporaryProgramFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

class tst_MainWindowStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        app::shellState() = {};
        app::translationDictionary().clear();
        app::MainWindow::setSplashDuration(0);
    }

    void firstStartWritesTheToolbarLayout()
    {
        testsupport::TemporaryProgramFolder folder;
        app::ScriptedDialogs dialogs;
        app::shellState().ReloginMode = true;
        app::MainWindow window;
        window.FormCreate();
        QVERIFY(dialogs.messages().isEmpty());
        QVERIFY(!app::shellState().ReloginMode);
        const app::IniFile ini(folder.filePath(QStringLiteral("Morvex.ini")));
        for (const app::ToolButtonEntry &entry : app::toolButtonEntries()) {
            const QString key = QString::fromLatin1(entry.name);
            if (entry.flags & app::Separator)
                QVERIFY(!ini.keyExists(QStringLiteral("TOOLBAR"), key));
            else
                QCOMPARE(ini.readString(QStringLiteral("TOOLBAR"), key), QStringLiteral("1"));
        }
    }

    void savedLayoutHidesButtonsAndTheirSeparators()
    {
        testsupport::TemporaryProgramFolder folder;
        folder.writeFile(
            QStringLiteral("Morvex.ini"),
            "[TOOLBAR]\nToolButton9=0\nToolButton10=0\nToolButton11=0\nToolButton12=0\nToolButton13=0\n");
        app::MainWindow window;
        window.FormCreate();
        QVERIFY(!window.action(QStringLiteral("ToolButton9"))->isVisible());
        QVERIFY(!window.action(QStringLiteral("ToolButton31"))->isVisible());
        QVERIFY(window.action(QStringLiteral("ToolButton15"))->isVisible());
        QVERIFY(window.action(QStringLiteral("ToolButton32"))->isVisible());
    }

    void savedLanguageIsSelectedAtCreation()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString english =
            folder.writeFile(QStringLiteral("lang_en.txt"),
                             "\xEF\xBB\xBF\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80=Server\n");
        folder.writeFile(QStringLiteral("lang_de.txt"), "");
        app::IniFile(folder.filePath(QStringLiteral("Morvex.ini")))
            .writeString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"), english);
        app::MainWindow window;
        window.FormCreate();
        QCOMPARE(window.menu(QStringLiteral("Server1"))->title(), QStringLiteral("Server"));
        QCOMPARE(app::shellState().CurrentLanguageFile, english);
        int checked = 0;
        const auto items = window.menu(QStringLiteral("Language1"))->actions();
        QCOMPARE(items.size(), 2);
        for (QAction *item : items)
            if (item->isChecked()) {
                ++checked;
                QCOMPARE(item->toolTip(), english);
            }
        QCOMPARE(checked, 1);
    }

    // The settings file as the installer writes it names one of the built language files: the
    // main window comes up in that language.
    void startsInTheInstalledLanguage_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin"))
                                      .entryList({QStringLiteral("lang_*.txt")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 2);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void startsInTheInstalledLanguage()
    {
        QFETCH(QString, file);
        testsupport::TemporaryProgramFolder folder;
        folder.copyBuiltLanguageFiles();
        const QString path = folder.filePath(file);
        folder.writeFile(QStringLiteral("Morvex.ini"), "[Interface]\nLanguageFile=" + path.toUtf8() + "\n");
        QFile languageFile(path);
        QVERIFY(languageFile.open(QIODevice::ReadOnly));
        const app::TranslationDictionary entries =
            app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()));
        const QString server = QString::fromUtf8("Сервер");
        QVERIFY(file == QLatin1String("lang_ru.txt") || entries.value(server, server) != server);

        app::MainWindow window;
        window.FormCreate();
        QCOMPARE(window.menu(QStringLiteral("Server1"))->title(), entries.value(server, server));
        QCOMPARE(app::shellState().CurrentLanguageFile, path);
        for (QAction *item : window.menu(QStringLiteral("Language1"))->actions())
            QCOMPARE(item->isChecked(), item->toolTip() == path);
    }

    void selectingALanguageSavesItAndKeepsTheDatabase()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString german = folder.writeFile(QStringLiteral("lang_de.txt"), "");
        app::MainWindow window;
        window.FormCreate();
        window.setDatabases({QStringLiteral("A"), QStringLiteral("B")}, 1);
        const auto items = window.menu(QStringLiteral("Language1"))->actions();
        QCOMPARE(items.size(), 1);
        items.first()->trigger();
        QCOMPARE(app::shellState().CurrentLanguageFile, german);
        QCOMPARE(app::IniFile(folder.filePath(QStringLiteral("Morvex.ini")))
                     .readString(QStringLiteral("Interface"), QStringLiteral("LanguageFile")),
                 german);
        QCOMPARE(window.widget<QComboBox>(QStringLiteral("ComboBox1"))->currentIndex(), 1);
        QVERIFY(items.first()->isChecked());
    }

    void splashShowsTheVersionLine()
    {
        testsupport::TemporaryProgramFolder folder;
        // The stand-in executable has no version marker: the line is "Version:" and a blank.
        app::SplashWindow splash;
        QCOMPARE(splash.versionLine(), QStringLiteral("Version: "));
        QCOMPARE(splash.size(), QSize(705, 431));
    }
};

QTEST_MAIN(tst_MainWindowStartup)
#include "tst_MainWindowStartup.moc"
