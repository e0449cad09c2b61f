#include "app/FileVersion.h"

#include "BuildInfo.h"
#include "support/TemporaryProgramFolder.h"

#include <QTest>

class tst_FileVersion : public QObject
{
    Q_OBJECT

private slots:
    void findsTheEmbeddedMarker()
    {
        testsupport::TemporaryProgramFolder folder;
        QByteArray bytes(5000, 'x');
        bytes += app::FileVersionMarkerBytes(QStringLiteral("2.3.4.5"));
        bytes += QByteArray(100, '\0');
        QCOMPARE(app::ReadFileVersion(folder.writeFile(QStringLiteral("prog"), bytes)), QStringLiteral("2.3.4.5"));
    }

    void fileWithoutMarkerGivesEmptyVersion()
    {
        testsupport::TemporaryProgramFolder folder;
        QCOMPARE(app::ReadFileVersion(folder.writeFile(QStringLiteral("plain"), QByteArray(100, 'a'))), QString());
        QCOMPARE(app::ReadFileVersion(folder.writeFile(QStringLiteral("empty"), QByteArray())), QString());
        QCOMPARE(app::ReadFileVersion(folder.filePath(QStringLiteral("missing"))), QString());
        // A marker cut off before its end is not a version.
        QByteArray cut = app::FileVersionMarkerBytes(QStringLiteral("1.2"));
        cut.chop(1);
        QCOMPARE(app::ReadFileVersion(folder.writeFile(QStringLiteral("cut"), cut)), QString());
    }

    void theProgramCarriesItsVersionAndThisTestDoesNot()
    {
        const QString program = qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/Morvex");
        if (QFile::exists(program))
            QCOMPARE(app::ReadFileVersion(program), QString::fromLatin1(build::kVersion));
        // This test links the reader but embeds no marker.
        QCOMPARE(app::ReadFileVersion(QCoreApplication::applicationFilePath()), QString());
    }
};

QTEST_GUILESS_MAIN(tst_FileVersion)
#include "tst_FileVersion.moc"
