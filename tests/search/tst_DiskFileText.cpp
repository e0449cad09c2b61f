#include "search/DiskFileError.h"
#include "search/DiskFileText.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace search;

class TestDiskFileText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesByMarkElseUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("-- Описание\r\nselect 1");
        auto encoded = [&](QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(encoder.encode(text));
        };
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
        QTest::newRow("UTF-8 with mark") << encoded(QStringConverter::Utf8);
        QTest::newRow("UTF-16LE") << encoded(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE") << encoded(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32LE") << encoded(QStringConverter::Utf32LE);
    }

    void decodesByMarkElseUtf8()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.sql")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(ReadDiskFileText(QFile::encodeName(file.fileName())),
                 QStringLiteral("-- Описание\r\nselect 1"));
    }

    void missingFileNamesItself()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone.sql"));
        try {
            ReadDiskFileText(QFile::encodeName(path));
            QFAIL("no error");
        } catch (const DiskFileError &error) {
            QCOMPARE(error.path(), path);
            QVERIFY(!error.reason().isEmpty());
        }
    }

    void rowPathStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("below") << QStringLiteral("/scripts") << QStringLiteral("a/b.sql")
                               << QStringLiteral("/scripts/a/b.sql");
        QTest::newRow("folder with separator")
            << QStringLiteral("/scripts/") << QStringLiteral("b.sql") << QStringLiteral("/scripts/b.sql");
        QTest::newRow("up and out") << QStringLiteral("/scripts") << QStringLiteral("../etc/passwd")
                                    << QString();
        QTest::newRow("sibling with the same start")
            << QStringLiteral("/scripts") << QStringLiteral("../scripts2/x.sql") << QString();
        QTest::newRow("no folder") << QString() << QStringLiteral("b.sql") << QString();
    }

    void rowPathStaysInTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(DiskFileRowPath(folder, name), path);
    }
};

QTEST_GUILESS_MAIN(TestDiskFileText)
#include "tst_DiskFileText.moc"
