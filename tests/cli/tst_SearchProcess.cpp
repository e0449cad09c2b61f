#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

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

    // Inputs that cannot be searched and output that cannot be written, seen from the shell: a
    // misspelt database among several is an error (2) with the others' rows still written, and a
    // full disk behind ">" is a failure (3).
    void misspeltDatabaseAndFullDiskFailTheRun()
    {
        server->answer(u"set dateformat dmy"_s,
                       TdsReply().resultSet(resultTableColumns(),
                                            {{u"Sales"_s, u"01.02.2026"_s, u"Procedure"_s, u"usp_Pay"_s,
                                              QVariant(), QVariant(), u"select 1"_s, QVariant()}}));
        QProcess misspelt;
        start(misspelt, serverArguments({u"--database"_s, u"Slaes"_s, u"usp_Pay"_s}), u"Pa55'word"_s);
        QVERIFY(misspelt.waitForFinished(60000));
        const QString errors = QString::fromUtf8(misspelt.readAllStandardError());
        QCOMPARE(misspelt.exitCode(), 2);
        QVERIFY2(errors.contains(u"Slaes"_s), qPrintable(errors));
        QVERIFY(misspelt.readAllStandardOutput().contains("usp_Pay"));

        QProcess full;
        full.setStandardOutputFile(u"/dev/full"_s);
        start(full, serverArguments({u"usp_Pay"_s}), u"Pa55'word"_s);
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitCode(), 3);
        QVERIFY(!full.readAllStandardError().isEmpty());
    }

    // A profile whose password the desktop's secret store keeps, run where there is no desktop
    // session: MORVEX_PASSWORD gives the password.
    void profileTakesThePasswordFromTheEnvironment()
    {
        QFile profile(programFolder->filePath(u"Morvex_ci.ini"_s));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("[Server]\nServerName=127.0.0.1," + QByteArray::number(server->port()) +
                      "\nDatabase=Sales\nWindowsAuth=0\nLogin=sa\nPassword=\nPasswordInSecretStore=1\n"
                      "UseEncryptionForData=0\n");
        profile.close();
        server->answer(u"set dateformat dmy"_s, TdsReply().resultSet(resultTableColumns(), {}));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        environment.insert(u"MORVEX_PASSWORD"_s, u"Pa55'word"_s);
        process.setProcessEnvironment(environment);
        process.start(program(), {u"--profile"_s, u"ci"_s, u"--language"_s, u"en"_s, u"usp_Pay"_s});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 1, process.readAllStandardError().constData());
        QCOMPARE(server->loginCount(), 1);
    }

    // Ctrl+C at the password prompt, on a real terminal: the run ends with 130 and the terminal
    // has its echo back, also when the user pressed Ctrl+C twice.
    void interruptAtThePasswordPromptRestoresTheEcho()
    {
        int master = -1;
        int terminal = -1;
        QCOMPARE(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        const QByteArray path = QFile::encodeName(program());
        const QList<QByteArray> arguments{path, "--server", "127.0.0.1," + QByteArray::number(server->port()),
                                          "--user", "sa", "--database", "Sales", "--language", "en", "x"};
        std::vector<char *> argv;
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        QList<QByteArray> variables;
        for (const QString &variable : QProcessEnvironment::systemEnvironment().toStringList()) {
            if (!variable.startsWith(u"MORVEX_PASSWORD="_s))
                variables << variable.toLocal8Bit();
        }
        std::vector<char *> envp;
        for (const QByteArray &variable : variables)
            envp.push_back(const_cast<char *>(variable.constData()));
        envp.push_back(nullptr);

        const pid_t child = ::fork();
        if (child == 0) {
            ::close(master);
            // A session of its own with the terminal as its controlling one, in the foreground.
            if (::login_tty(::dup(terminal)) != 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        QVERIFY(child > 0);
        const auto readTerminal = [master](int milliseconds) {
            QByteArray text;
            QElapsedTimer timer;
            timer.start();
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
            while (timer.elapsed() < milliseconds && !text.contains("Password")) {
                char buffer[256];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0)
                    text.append(buffer, got);
                else
                    QTest::qWait(20);
            }
            return text;
        };
        const QByteArray prompt = readTerminal(30000);
        QVERIFY2(prompt.contains("Password of sa"), prompt.constData());
        termios waiting{};
        QCOMPARE(::tcgetattr(terminal, &waiting), 0);
        QVERIFY(!(waiting.c_lflag & ECHO));

        const auto ended = [child](int milliseconds, int *status) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < milliseconds) {
                if (::waitpid(child, status, WNOHANG) == child)
                    return true;
                QTest::qWait(20);
            }
            return false;
        };
        int status = 0;
        QCOMPARE(::write(master, "\x03", 1), ssize_t(1));
        bool exited = ended(2000, &status);
        if (!exited) {
            QCOMPARE(::write(master, "\x03", 1), ssize_t(1));
            exited = ended(5000, &status);
        }
        if (!exited) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        termios after{};
        QCOMPARE(::tcgetattr(terminal, &after), 0);
        ::close(master);
        ::close(terminal);
        QVERIFY(exited);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 130);
        QVERIFY2(after.c_lflag & ECHO, "the terminal was left without echo");
        QCOMPARE(server->loginCount(), 0);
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
