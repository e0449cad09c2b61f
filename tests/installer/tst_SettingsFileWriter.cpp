#include "InstallError.h"
#include "SettingsFileWriter.h"

#include <QtTest>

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
