#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

// The built morvex-search as a process: what it loads, how the environment's password and the
// output file work from outside, and Ctrl+C.
class TestSearchProcess : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> programFolder;
    std::unique_ptr<ScriptedTdsServer> server;

    static QString builtProgram()
    {
        return qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/bin/morvex-search"_s;
    }

    QString program() const { return programFolder->filePath(u"morvex-search"_s); }

    QStringList serverArguments(const QStringList &more) const
    {
        return QStringList{u"--server"_s,   u"127.0.0.1,"_s + QString::number(server->port()),
                           u"--user"_s,     u"sa"_s,
                           u"--database"_s, u"Sales"_s,
                           u"--language"_s, u"en"_s} +
               more;
    }

    void start(QProcess &process, const QStringList &arguments, const QString &password)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"MORVEX_PASSWORD"_s, password);
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        QVERIFY(process.waitForStarted());
    }

private Q_SLOTS:
    void init()
    {
        // The program reads its settings beside itself: a folder of its own, on the build's file
        // system so that a hard link stands for the built binary.
        programFolder =
            std::make_unique<QTemporaryDir>(qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/cli-XXXXXX"_s);
        QVERIFY(programFolder->isValid());
        if (::link(QFile::encodeName(builtProgram()).constData(), QFile::encodeName(program()).constData()) !=
            0)
            QVERIFY(QFile::copy(builtProgram(), program()));
        QFile settings(programFolder->filePath(u"Morvex.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Server]\r\nUseEncryptionForData=0\r\n");
        settings.close();
        QFile::copy(QFileInfo(builtProgram()).absolutePath() + u"/lang_en.txt"_s,
                    programFolder->filePath(u"lang_en.txt"_s));

        server = std::make_unique<ScriptedTdsServer>();
        server->setLogin(u"sa"_s, u"Pa55'word"_s);
        server->setDatabases({u"master"_s, u"Sales"_s});
    }

    void cleanup()
    {
        server.reset();
        programFolder.reset();
    }

    // The command line shares the searches, not the window: no widget library is loaded.
    void loadsNoWidgetLibrary()
    {
        QProcess trace;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_TRACE_LOADED_OBJECTS"_s, u"1"_s);
        trace.setProcessEnvironment(environment);
        trace.start(program(), {u"--version"_s});
        QVERIFY(trace.waitForFinished(30000));
        const QString libraries = QString::fromLocal8Bit(trace.readAllStandardOutput());
        QVERIFY2(libraries.contains(u"libQt6Core"_s), qPrintable(libraries));
        QVERIFY2(!libraries.contains(u"libQt6Widgets"_s), qPrintable(libraries));
        QVERIFY(!libraries.contains(u"libQt6Gui"_s));
    }

    void writesTheOutputFileWithThePasswordFromTheEnvironment()
    {
        server->answer(u"set dateformat dmy"_s,
                       TdsReply().resultSet(resultTableColumns(),
                                            {{u"Sales"_s, u"01.02.2026"_s, u"Procedure"_s, u"usp_Pay"_s,
                                              QVariant(), QVariant(), u"select 1"_s, QVariant()}}));
        const QString output = programFolder->filePath(u"hits.json"_s);
        QProcess process;
        start(process, serverArguments({u"--format"_s, u"json"_s, u"--output"_s, output, u"usp_Pay"_s}),
              u"Pa55'word"_s);
        QVERIFY(process.waitForFinished(60000));
        const QByteArray errors = process.readAllStandardError();
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(!errors.contains("Pa55"));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray json = file.readAll();
        QVERIFY(json.contains("\"name\": \"usp_Pay\""));
        QVERIFY(!json.contains("Pa55"));
        // The server's session lists name the program, not an anonymous client.
        QCOMPARE(server->connections().value(0).application, u"morvex-search"_s);
    }

    // Ctrl+C during a slow reply: the attention goes to the server and the program exits 130.
    void interruptSendsTheAttentionAndExits130()
    {
        server->answer(u"set dateformat dmy"_s, TdsReply().delay(20000).resultSet(resultTableColumns(), {}));
        QProcess process;
        start(process, serverArguments({u"usp_Pay"_s}), u"Pa55'word"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const TdsRequest &request : server->requests()) {
                    if (request.sql.contains(u"set dateformat dmy"_s))
                        return true;
                }
                return false;
            }(),
            30000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QTRY_COMPARE(server->attentionCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSearchProcess)
#include "tst_SearchProcess.moc"
