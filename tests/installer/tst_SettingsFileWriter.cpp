#include "InstallError.h"
#include "SettingsFileWriter.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace installer;
using namespace Qt::StringLiterals;

class TestSettingsFileWriter : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath(u"Morvex.ini"_s); }
    void writeFile(const QByteArray &bytes, QFile::Permissions permissions)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }
    QByteArray readFile() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(iniPath());
    }

    void editsKeepEverythingElse_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray value = "/home/u/Pelgrin Demo/lang_ru.txt";
        QTest::newRow("new file") << QByteArray() << "[Interface]\nLanguageFile=" + value + "\n";
        QTest::newRow("key replaced, names in another case")
            << QByteArray(
                   "[Server]\nServerName=db1\n\n[ interface ]\nlanguagefile = /old/lang_en.txt\nOther=1\n"
                   "[TOOLBAR]\nToolButton1=0\n")
            << "[Server]\nServerName=db1\n\n[ interface ]\nLanguageFile=" + value +
                   "\nOther=1\n[TOOLBAR]\nToolButton1=0\n";
        QTest::newRow("key added to its section, before the blank line")
            << QByteArray("[Interface]\nOther=1\n\n[Server]\nLogin=sa\n")
            << "[Interface]\nOther=1\nLanguageFile=" + value + "\n\n[Server]\nLogin=sa\n";
        QTest::newRow("section added at the end")
            << QByteArray("[Server]\nLogin=sa\nPassword=0A1B")
            << "[Server]\nLogin=sa\nPassword=0A1B\n\n[Interface]\nLanguageFile=" + value + "\n";
        QTest::newRow("same key name in another section untouched")
            << QByteArray("[Settings]\nLanguageFile=keep\n[Interface]\nLanguageFile=old\n")
            << "[Settings]\nLanguageFile=keep\n[Interface]\nLanguageFile=" + value + "\n";
        QTest::newRow("byte-order mark, CR LF and Cyrillic kept")
            << QByteArray("\xEF\xBB\xBF[Settings]\r\nDiskPath=/srv/скрипты\r\n")
            << "\xEF\xBB\xBF[Settings]\r\nDiskPath=/srv/скрипты\r\n\r\n[Interface]\r\nLanguageFile=" + value +
                   "\r\n";
    }
    void editsKeepEverythingElse()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeFile(before, QFile::ReadOwner | QFile::WriteOwner);
        WriteIniString(iniPath(), u"Interface"_s, u"LanguageFile"_s, u"/home/u/Pelgrin Demo/lang_ru.txt"_s);
        QCOMPARE(readFile(), after);
    }

    // Morvex's own file as it may lie in the target folder: UTF-16LE, or UTF-8 with a line in an
    // older 8-bit encoding. The lines the installer does not change keep their bytes.
    void keepsTheEncodingAndUntouchedLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const auto utf16 = [](const QString &text) {
            return QByteArray("\xFF\xFE", 2) +
                   QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        const QString value = u"/home/u/Pelgrin Demo/lang_ru.txt"_s;
        QTest::newRow("UTF-16LE, key replaced")
            << utf16(u"[Server]\r\nServerName=сервер\r\n[Interface]\r\nLanguageFile=/old\r\n"_s)
            << utf16(u"[Server]\r\nServerName=сервер\r\n[Interface]\r\nLanguageFile="_s + value + u"\r\n"_s);
        QTest::newRow("UTF-16LE, section added")
            << utf16(u"[Server]\r\nServerName=сервер\r\n"_s)
            << utf16(u"[Server]\r\nServerName=сервер\r\n\r\n[Interface]\r\nLanguageFile="_s + value +
                     u"\r\n"_s);
        // "Проекты" in cp1251.
        QTest::newRow("cp1251 line")
            << QByteArray(
                   "[Settings]\nDiskPath=/\xcf\xf0\xee\xe5\xea\xf2\xfb\n[Interface]\nLanguageFile=/old\n")
            << "[Settings]\nDiskPath=/\xcf\xf0\xee\xe5\xea\xf2\xfb\n[Interface]\nLanguageFile=" +
                   value.toUtf8() + "\n";
    }
    void keepsTheEncodingAndUntouchedLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeFile(before, QFile::ReadOwner | QFile::WriteOwner);
        WriteIniString(iniPath(), u"Interface"_s, u"LanguageFile"_s, u"/home/u/Pelgrin Demo/lang_ru.txt"_s);
        QCOMPARE(readFile(), after);
    }

    void fullDiskLeavesTheFileWhole()
    {
        const QByteArray before = "[Server]\nServerName=db1\n";
        writeFile(before, QFile::ReadOwner | QFile::WriteOwner);
        // A file-size limit makes writes fail like a full disk does, for root as well.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(before.size() + 8);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString message;
        try {
            WriteIniString(iniPath(), u"Interface"_s, u"LanguageFile"_s, QString(200, u'x'));
        } catch (const InstallError &error) {
            message = error.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY2(message.startsWith(u"Unable to write to "_s + iniPath()), qPrintable(message));
        QCOMPARE(readFile(), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Morvex.ini"_s});
    }

    void newFileIsPrivateExistingKeepsItsMode()
    {
        WriteIniString(iniPath(), u"Interface"_s, u"LanguageFile"_s, u"/a/lang_en.txt"_s);
        QCOMPARE(QFile(iniPath()).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

        writeFile("[Server]\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        WriteIniString(iniPath(), u"Interface"_s, u"LanguageFile"_s, u"/a/lang_en.txt"_s);
        QCOMPARE(QFile(iniPath()).permissions() & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    void failuresNameTheFile_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("value");
        // Below a plain file no folder can exist, even for root.
        QTest::newRow("folder cannot exist") << u"plain/Morvex.ini"_s << u"/a/lang_en.txt"_s;
        QTest::newRow("line break would add a key") << u"Morvex.ini"_s << u"/a\n[Server]\nLogin=x"_s;
    }
    void failuresNameTheFile()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, value);
        QFile plain(m_dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = m_dir.filePath(relativePath);
        try {
            WriteIniString(path, u"Interface"_s, u"LanguageFile"_s, value);
            QFAIL("no error");
        } catch (const InstallError &error) {
            QVERIFY2(error.message().startsWith(u"Unable to write to "_s + path),
                     qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(iniPath()));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileWriter)
#include "tst_SettingsFileWriter.moc"
