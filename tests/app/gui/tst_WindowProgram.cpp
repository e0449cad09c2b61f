#include "app/PasswordScrambler.h"
#include "app/ScrambleKey.h"
#include "support/ScriptedTdsServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

// The built window program as a process, as the server meets it.
class TestWindowProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The automatic login at start names the program, so that the server's session lists and
    // traces show who is connected.
    void theLoginNamesTheProgram()
    {
        // The program reads its settings beside itself: a folder of its own, on the build's file
        // system so that a hard link stands for the built binary.
        QTemporaryDir folder(qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/window-XXXXXX"_s);
        QVERIFY(folder.isValid());
        const QString built = qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/bin/Morvex"_s;
        const QString program = folder.filePath(u"Morvex"_s);
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0)
            QVERIFY(QFile::copy(built, program));

        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        QFile settings(folder.filePath(u"Morvex.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(
            u"[Server]\r\nServerName=127.0.0.1,%1\r\nDatabase=Sales\r\nWindowsAuth=0\r\nLogin=sa\r\n"
            u"Password=%2\r\nUseEncryptionForData=0\r\n"_s.arg(server.port())
                .arg(app::ScramblePassword(u"secret"_s, app::scrambleKey()))
                .toUtf8());
        settings.close();

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.loginCount() > 0, 60000);
        process.kill();
        process.waitForFinished();
        QCOMPARE(server.connections().value(0).application, u"Morvex"_s);
    }
};

QTEST_GUILESS_MAIN(TestWindowProgram)
#include "tst_WindowProgram.moc"
