/*
 * Tests the text of a desktop entry, the function that saves it, and the lookup of the desktop,
 * data and config folders that InstallerEnvironment combines. Every test builds an environment
 * holding only HOME, pointed at one temporary folder, so the real user's XDG settings never reach
 * the code under test. That folder lives as long as the test object, so init clears .config and
 * Desktop in it before each test and no row sees files left by another.
 */
#include "DesktopEntry.h"
#include "InstallerEnvironment.h"

#include <QtTest>

using namespace installer;
using namespace Qt::StringLiterals;

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    // A fresh QProcessEnvironment, not a copy of the system one, so every XDG_ variable a test
    // does not set is absent.
    QProcessEnvironment homeOnly() const
    {
        QProcessEnvironment environment;
        environment.insert(u"HOME"_s, m_home.path());
        return environment;
    }
    // Writes the user-dirs.dirs file that DesktopFolder reads when XDG_DESKTOP_DIR is not in the
    // environment.
    void writeUserDirs(const QByteArray &text)
    {
        QVERIFY(QDir().mkpath(m_home.filePath(u".config"_s)));
        QFile file(m_home.filePath(u".config/user-dirs.dirs"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.filePath(u".config"_s)).removeRecursively();
        QDir(m_home.filePath(u"Desktop"_s)).removeRecursively();
    }

    void entryText()
    {
        // Only Exec is quoted; Name, Comment and Path are written plain, and the text ends with a
        // line break.
        QCOMPARE(
            DesktopEntryText(u"Pelgrin Demo"_s, u"/home/u/Pelgrin Demo/Morvex"_s, u"/home/u/Pelgrin Demo"_s),
            u"[Desktop Entry]\nType=Application\nVersion=1.0\nName=Pelgrin Demo\nComment=Pelgrin Demo\n"
            "Exec=\"/home/u/Pelgrin Demo/Morvex\"\nPath=/home/u/Pelgrin Demo\nTerminal=false\n"
            "Categories=Development;Database;\n"_s);
    }

    // Inside the quoted Exec a quote, backtick, dollar or backslash gets a backslash, and
    // desktop-file string escaping then doubles every backslash: a" becomes a\\" and one backslash
    // becomes four, against two in Path. % becomes %% so it is not read as a field code, and a
    // line break becomes the two characters \n in both keys.
    void pathsCannotChangeTheCommand_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("path");
        QTest::newRow("quote and shell characters")
            << u"/opt/a\"b `c` $HOME;rm"_s << u"Exec=\"/opt/a\\\\\"b \\\\`c\\\\` \\\\$HOME;rm/Morvex\""_s
            << u"Path=/opt/a\"b `c` $HOME;rm"_s;
        QTest::newRow("field code") << u"/opt/100%u"_s << u"Exec=\"/opt/100%%u/Morvex\""_s
                                    << u"Path=/opt/100%u"_s;
        QTest::newRow("backslash") << u"/opt/a\\b"_s << u"Exec=\"/opt/a\\\\\\\\b/Morvex\""_s
                                   << u"Path=/opt/a\\\\b"_s;
        QTest::newRow("line break") << u"/opt/a\nExec=evil"_s << u"Exec=\"/opt/a\\nExec=evil/Morvex\""_s
                                    << u"Path=/opt/a\\nExec=evil"_s;
    }
    void pathsCannotChangeTheCommand()
    {
        QFETCH(QString, folder);
        QFETCH(QString, exec);
        QFETCH(QString, path);
        const QStringList lines =
            DesktopEntryText(u"Pelgrin Demo"_s, folder + u"/Morvex"_s, folder).split(u'\n');
        // The message prints every line, so a failure shows the whole entry.
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(path), qPrintable(lines.join(u'\n')));
        // Exactly one Exec line proves a line break in the folder did not start a second key.
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const QString &line) { return line.startsWith(u"Exec="_s); }),
                 1);
    }

    void savedExecutableWithItsFolder()
    {
        const QString path = m_home.filePath(u"menu/Pelgrin Demo/Pelgrin Demo.desktop"_s);
        // The folders on the path do not exist yet: with false the save fails, with true it
        // succeeds and leaves an executable file.
        QVERIFY(!SaveDesktopEntry(path, u"[Desktop Entry]\n"_s, false));
        QVERIFY(SaveDesktopEntry(path, u"[Desktop Entry]\n"_s, true));
        QVERIFY(QFileInfo(path).isExecutable());
        // A regular file named plain sits where a folder is needed, so even with true the save
        // must return false.
        QFile plain(m_home.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(!SaveDesktopEntry(m_home.filePath(u"plain/x.desktop"_s), u"x"_s, true));
    }

    void desktopFolder_data()
    {
        QTest::addColumn<QString>("variable");    // XDG_DESKTOP_DIR, "~" for the home folder
        QTest::addColumn<QByteArray>("userDirs"); // user-dirs.dirs, null for none
        QTest::addColumn<bool>("desktopExists");  // ~/Desktop
        QTest::addColumn<QString>("expected");    // "~" for the home folder, empty for none
        // The rows fix the order: the environment variable, then user-dirs.dirs, then an existing
        // ~/Desktop, else an empty result.
        QTest::newRow("environment first")
            << u"/srv/desk"_s << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Other\"\n") << true << u"/srv/desk"_s;
        // $HOME is replaced by the home path, comments and other keys are skipped, and non-ASCII
        // names are kept.
        QTest::newRow("user-dirs with $HOME")
            << QString()
            << QByteArray(
                   "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n")
            << false << u"~/Рабочий стол"_s;
        // An absolute value is taken as is, minus its trailing slash.
        QTest::newRow("user-dirs absolute")
            << QString() << QByteArray("XDG_DESKTOP_DIR=\"/data/desk/\"\n") << false << u"/data/desk"_s;
        // A desktop equal to the home folder means no desktop, even though ~/Desktop exists.
        QTest::newRow("home means no desktop")
            << QString() << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << true << QString();
        // A null QByteArray writes no user-dirs.dirs at all.
        QTest::newRow("fallback to an existing ~/Desktop")
            << QString() << QByteArray() << true << u"~/Desktop"_s;
        QTest::newRow("none") << QString() << QByteArray() << false << QString();
    }
    void desktopFolder()
    {
        QFETCH(QString, variable);
        QFETCH(QByteArray, userDirs);
        QFETCH(bool, desktopExists);
        QFETCH(QString, expected);
        QProcessEnvironment environment = homeOnly();
        // An empty column leaves the variable unset rather than set to an empty value.
        if (!variable.isEmpty())
            environment.insert(u"XDG_DESKTOP_DIR"_s, variable);
        if (!userDirs.isNull())
            writeUserDirs(userDirs);
        if (desktopExists)
            QVERIFY(QDir().mkpath(m_home.filePath(u"Desktop"_s)));
        // Every ~ is replaced, so the rows need not know the temporary path.
        expected.replace(u"~"_s, m_home.path());
        QCOMPARE(DesktopFolder(environment), expected);
    }

    void configHomeAndDataHome()
    {
        QProcessEnvironment environment = homeOnly();
        QCOMPARE(DataHome(environment), m_home.filePath(u".local/share"_s));
        // A relative XDG_DATA_HOME is ignored and HOME/.local/share used; an absolute one loses
        // its trailing slash.
        environment.insert(u"XDG_DATA_HOME"_s, u"relative/ignored"_s);
        QCOMPARE(DataHome(environment), m_home.filePath(u".local/share"_s));
        environment.insert(u"XDG_DATA_HOME"_s, u"/xdg/data/"_s);
        QCOMPARE(DataHome(environment), u"/xdg/data"_s);

        const QString config = m_home.filePath(u"conf"_s);
        QVERIFY(QDir().mkpath(config));
        QFile file(config + u"/user-dirs.dirs"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
        file.close();
        // XDG_CONFIG_HOME moves where user-dirs.dirs is read, so Desk comes from conf, not from
        // .config.
        environment.insert(u"XDG_CONFIG_HOME"_s, config);
        QCOMPARE(DesktopFolder(environment), m_home.filePath(u"Desk"_s));

        // FromSystem takes the installer folder, the environment and a text language; the folder
        // gains a trailing slash, the archive and target sit under it and under the data home, and
        // the language is stored as given.
        const InstallerEnvironment installer =
            InstallerEnvironment::FromSystem(u"/opt/setup"_s, environment, 3);
        QCOMPARE(installer.installerDir, u"/opt/setup/"_s);
        QCOMPARE(installer.archivePath(), u"/opt/setup/Pelgrin.rar"_s);
        QCOMPARE(installer.defaultTargetFolder(), u"/xdg/data/Pelgrin Demo"_s);
        QCOMPARE(installer.applicationsMenuFolder(), u"/xdg/data/applications"_s);
        QCOMPARE(installer.desktopFolder, m_home.filePath(u"Desk"_s));
        QCOMPARE(installer.textLanguage, 3);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_DesktopEntry.moc"
