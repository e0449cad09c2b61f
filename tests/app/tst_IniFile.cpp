#include "app/IniFile.h"
#include "app/SettingsError.h"
#include "support/TemporaryProgramFolder.h"

#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using app::IniFile;

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheDialectOfFilesWrittenByOthers()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString path = folder.writeFile(QStringLiteral("a.ini"),
                                              "\xEF\xBB\xBF; comment\r\n[server]\r\n  LOGIN =  sa  \r\n\r\n"
                                              "[Other]\r\nx=1\r\n[TOOLBAR]\r\nToolButton1=abc\r\n");
        const IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Login")), QStringLiteral("sa"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Missing"), QStringLiteral("d")),
                 QStringLiteral("d"));
        QCOMPARE(ini.readString(QStringLiteral("Nowhere"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.readInteger(QStringLiteral("TOOLBAR"), QStringLiteral("ToolButton1"), 1), 1);
        QCOMPARE(ini.readInteger(QStringLiteral("other"), QStringLiteral("X"), 5), 1);
        QCOMPARE(ini.sectionKeys(QStringLiteral("OTHER")), QStringList{QStringLiteral("x")});
        QVERIFY(!IniFile(folder.filePath(QStringLiteral("none.ini"))).sectionExists(QStringLiteral("Server")));
    }

    void writeKeepsTheRestOfTheFile()
    {
        testsupport::TemporaryProgramFolder folder;
        const QByteArray original = "\xEF\xBB\xBF; keep me\r\n[Server]\r\nlogin=old\r\n\r\n# also me\r\n[Settings]\r\nDiskPath=/x\r\n";
        const QString path = folder.writeFile(QStringLiteral("a.ini"), original);
        IniFile ini(path);
        ini.writeString(QStringLiteral("SERVER"), QStringLiteral("Login"), QStringLiteral("new"));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("AB"));
        ini.writeString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"), QStringLiteral("/l/lang_en.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF; keep me\r\n[Server]\r\nlogin=new\r\nPassword=AB\r\n\r\n"
                                            "# also me\r\n[Settings]\r\nDiskPath=/x\r\n\r\n"
                                            "[Interface]\r\nLanguageFile=/l/lang_en.txt\r\n"));
    }

    // Lines a write does not change keep their bytes: an 8-bit name from an older program in a
    // UTF-8 file, a UTF-16LE file, lines with their own line ends.
    void untouchedLinesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const auto utf16 = [](const QString &text) {
            return QByteArray("\xFF\xFE", 2) +
                   QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        // "Проекты" and "База" in cp1251.
        QTest::newRow("cp1251 line in another section")
            << QByteArray("[Settings]\nDiskPath=C:\\\xcf\xf0\xee\xe5\xea\xf2\xfb\n[TOOLBAR]\nToolButton1=1\n")
            << "TOOLBAR"
            << "ToolButton2"
            << "1"
            << QByteArray("[Settings]\nDiskPath=C:\\\xcf\xf0\xee\xe5\xea\xf2\xfb\n[TOOLBAR]\nToolButton1="
                          "1\nToolButton2=1\n");
        QTest::newRow("cp1251 line beside the changed one")
            << QByteArray("[Server]\r\nDatabase=\xc1\xe0\xe7\xe0\r\nLogin=sa\r\n") << "Server"
            << "Login" << QString::fromUtf8("пользователь")
            << QByteArray("[Server]\r\nDatabase=\xc1\xe0\xe7\xe0\r\nLogin=") +
                   QString::fromUtf8("пользователь").toUtf8() + "\r\n";
        QTest::newRow("UTF-16LE")
            << utf16(
                   QString::fromUtf8("[TOOLBAR]\r\nToolButton1=1\r\n[Settings]\r\nDiskPath=/srv/скрипты\r\n"))
            << "TOOLBAR"
            << "ToolButton1"
            << "0"
            << utf16(QString::fromUtf8(
                   "[TOOLBAR]\r\nToolButton1=0\r\n[Settings]\r\nDiskPath=/srv/скрипты\r\n"));
        // Cut after an odd number of bytes: the half code unit at the end is no character, and
        // the lines added after it must not be shifted by a byte.
        QTest::newRow("UTF-16LE cut in a code unit")
            << utf16(QStringLiteral("[A]\r\nx=1")) + QByteArray("\x41", 1) << "Server"
            << "Login"
            << "fuzz" << utf16(QStringLiteral("[A]\r\nx=1\r\n\r\n[Server]\r\nLogin=fuzz\r\n"));
        QTest::newRow("mixed line ends, no final line end")
            << QByteArray("[A]\r\nx=1\ny=2") << "B"
            << "z"
            << "3" << QByteArray("[A]\r\nx=1\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    }
    void untouchedLinesKeepTheirBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        testsupport::TemporaryProgramFolder folder;
        IniFile ini(folder.writeFile(QStringLiteral("Morvex.ini"), before));
        ini.writeString(section, key, value);
        QFile file(ini.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
        QCOMPARE(ini.readString(section, key), value);
    }

    void removesSectionsAndKeys()
    {
        testsupport::TemporaryProgramFolder folder;
        IniFile ini(folder.filePath(QStringLiteral("new.ini")));
        ini.writeInteger(QStringLiteral("USERBTN_1"), QStringLiteral("Hint"), 1);
        ini.writeInteger(QStringLiteral("USERBTN_2"), QStringLiteral("Hint"), 2);
        ini.writeInteger(QStringLiteral("TOOLBAR"), QStringLiteral("USERBTN_2"), 0);
        ini.eraseSection(QStringLiteral("userbtn_1"));
        ini.deleteKey(QStringLiteral("toolbar"), QStringLiteral("userbtn_2"));
        QVERIFY(!ini.sectionExists(QStringLiteral("USERBTN_1")));
        QVERIFY(ini.sectionExists(QStringLiteral("USERBTN_2")));
        QVERIFY(!ini.keyExists(QStringLiteral("TOOLBAR"), QStringLiteral("USERBTN_2")));
    }

    void newFileIsPrivateToItsOwner()
    {
        testsupport::TemporaryProgramFolder folder;
        IniFile ini(folder.filePath(QStringLiteral("Morvex.ini")));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("0A"));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(ini.path()).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    void unwritableFolderFailsAndLosesNothing()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        testsupport::TemporaryProgramFolder folder;
        IniFile ini(folder.filePath(QStringLiteral("Morvex.ini")));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("ServerName"), QStringLiteral("one"));
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        try {
            ini.writeString(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("two"));
            QFAIL("the write should have failed");
        } catch (const app::SettingsError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + ini.path());
        }
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("ServerName")), QStringLiteral("one"));
        QVERIFY(!ini.keyExists(QStringLiteral("Server"), QStringLiteral("Login")));
    }

    void fullDiskLeavesTheFileWhole()
    {
        testsupport::TemporaryProgramFolder folder;
        IniFile ini(folder.filePath(QStringLiteral("Morvex.ini")));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("ServerName"), QStringLiteral("one"));
        QFile file(ini.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // A file-size limit makes writes fail like a full disk does, for root as well.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(before.size() + 8);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        bool failed = false;
        try {
            ini.writeString(QStringLiteral("Settings"), QStringLiteral("DiskPath"), QString(200, QLatin1Char('x')));
        } catch (const app::SettingsError &error) {
            failed = error.message() == QStringLiteral("Unable to write to ") + ini.path();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(failed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Morvex.ini")});
    }

    void pathThatIsNotAFileFails()
    {
        testsupport::TemporaryProgramFolder folder;
        // A profile name with a path separator points into a folder that does not exist.
        IniFile ini(folder.filePath(QStringLiteral("Morvex_a/b.ini")));
        QVERIFY_THROWS_EXCEPTION(app::SettingsError,
                                 ini.writeString(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
