#include "app/LoginSettings.h"
#include "cli/SearchTool.h"
#include "connection/ServerProfiles.h"
#include "db/Connection.h"
#include "search/KindFlags.h"
#include "search/ObjectSearchBatch.h"
#include "support/NoSecretStore.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString singleBatchMarker = u"set dateformat dmy"_s;
const QString allBatchMarker =
    u"insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)"_s;
const QString readBackMarker = u"select db, convert(varchar,crdate,104)"_s;
const QString databaseListMarker = u"FROM sys.databases"_s;

QVariantList hit(const QString &db, const QString &name, const QVariant &text,
                 const QVariant &description = {})
{
    return {db, u"01.02.2026"_s, u"Процедура"_s, name, QVariant(), QVariant(), text, description};
}

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

// The command-line search run in-process against the scripted server: the arguments decide the
// batches and parameters the server receives, the rows come out in the chosen format, and the
// exit status tells found, nothing, usage error and failure apart.
class TestSearchTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporaryProgramFolder> folder;
    std::unique_ptr<ScriptedTdsServer> server;

    QString serverAddress() const { return u"127.0.0.1,"_s + QString::number(server->port()); }

    Outcome run(const QStringList &arguments, const std::optional<QString> &password = u"pw"_s,
                const std::function<bool()> &interrupted = {})
    {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        cli::ToolConsole console;
        console.out = &out;
        console.err = &err;
        console.environmentPassword = password;
        console.interrupted = interrupted;
        Outcome outcome;
        outcome.status = cli::RunSearchTool(QStringList{u"morvex-search"_s} + arguments, console);
        outcome.out = QString::fromUtf8(out.data());
        outcome.err = QString::fromUtf8(err.data());
        return outcome;
    }

    QStringList serverArguments(const QStringList &more) const
    {
        return QStringList{u"--server"_s, serverAddress(), u"--user"_s, u"sa"_s, u"--language"_s, u"ru"_s} +
               more;
    }

    QList<TdsRequest> requestsContaining(const QString &text) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(text))
                found << request;
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        folder->copyBuiltLanguageFiles();
        // The scripted server speaks no TLS; the window's setting for such servers.
        folder->writeFile(u"Morvex.ini"_s, "[Server]\r\nUseEncryptionForData=0\r\n");
        server = std::make_unique<ScriptedTdsServer>();
        server->setLogin(u"sa"_s, u"pw"_s);
        server->setDatabases({u"master"_s, u"Sales"_s, u"Stock"_s});
        server->answer(u"drop table #db_search_res"_s, TdsReply().rowCount(0));
        server->answer(allBatchMarker, TdsReply().rowCount(1));
    }

    void cleanup()
    {
        server.reset();
        folder.reset();
    }

    // Which batch runs where, with which parameters, for the arguments given.
    void argumentsDecideTheBatches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QStringList>("databases");
        QTest::addColumn<QVariantList>("leadingParameters"); // fstr, db, wf, all
        QTest::addColumn<QStringList>("checkedKinds");

        QTest::newRow("one database")
            << QStringList{u"--database"_s, u"Sales"_s, u"usp_Pay"_s} << singleBatchMarker
            << QStringList{u"Sales"_s} << QVariantList{u"%usp_Pay%"_s, u"Sales"_s, 0, 1} << QStringList{};
        QTest::newRow("exact, names, kinds")
            << QStringList{u"--database"_s, u"Sales"_s,   u"--exact"_s,   u"--scope"_s,
                           u"names"_s,      u"--kinds"_s, u"P,J,field"_s, u"usp_%"_s}
            << singleBatchMarker << QStringList{u"Sales"_s} << QVariantList{u"usp_%"_s, u"Sales"_s, 1, 0}
            << QStringList{u"p"_s, u"job"_s, u"fld"_s};
        QTest::newRow("several databases")
            << QStringList{u"--database"_s, u"Sales"_s, u"--database"_s, u"Stock"_s,
                           u"--scope"_s,    u"contents"_s, u"it's"_s}
            << allBatchMarker << QStringList{u"Sales"_s, u"Stock"_s}
            << QVariantList{u"%it's%"_s, u"Sales"_s, 2, 1} << QStringList{};
        QTest::newRow("all databases") << QStringList{u"--all-databases"_s, u"usp_Pay"_s} << allBatchMarker
                                       << QStringList{u"Sales"_s, u"Stock"_s}
                                       << QVariantList{u"%usp_Pay%"_s, u"Sales"_s, 0, 1} << QStringList{};
    }

    void argumentsDecideTheBatches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, marker);
        QFETCH(QStringList, databases);
        QFETCH(QVariantList, leadingParameters);
        QFETCH(QStringList, checkedKinds);
        // The all-databases list holds one the server cannot open.
        server->answer(databaseListMarker,
                       TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}},
                                            {{u"Sales"_s}, {u"Offline"_s}, {u"Stock"_s}}));
        server->answer(singleBatchMarker, TdsReply().resultSet(resultTableColumns(), {}));
        server->answer(readBackMarker, TdsReply().resultSet(resultTableColumns(), {}));

        const Outcome outcome = run(serverArguments(arguments));
        QVERIFY2(outcome.status == cli::FoundNothing, qPrintable(outcome.err));

        const QList<TdsRequest> batches = requestsContaining(marker);
        QStringList searched;
        for (const TdsRequest &request : batches)
            searched << request.database;
        QCOMPARE(searched, databases);
        const TdsRequest &first = batches.first();
        for (qsizetype i = 0; i < leadingParameters.size(); ++i) {
            const QVariant expected = leadingParameters.at(i);
            const QVariant received = first.parameters.at(i).value;
            if (expected.typeId() == QMetaType::Int)
                QCOMPARE(received.toInt(), expected.toInt());
            else
                QCOMPARE(received.toString(), expected.toString());
        }
        // The kind flags follow in the batch's order of declaration.
        const QStringList declarations = search::ObjectSearchBatch::DeclarationLines(
            marker == singleBatchMarker ? search::ObjectBatchVariant::SingleDatabase
                                        : search::ObjectBatchVariant::AllDatabases);
        QStringList kindParameters;
        for (const search::KindFlag &flag : search::KindFlags())
            kindParameters << flag.parameter;
        for (qsizetype i = 0; i < declarations.size(); ++i) {
            const QString name = declarations.at(i).section(u":"_s, 1).trimmed();
            if (kindParameters.contains(name))
                QCOMPARE(first.parameters.at(i).value.toInt(), checkedKinds.contains(name) ? 1 : 0);
        }
        if (marker == allBatchMarker)
            QCOMPARE(requestsContaining(readBackMarker).size(), 1);
    }

    // A database named on the command line that cannot be searched is an error, as grep treats a
    // missing input: the others are searched and their rows written, standard error names it, and
    // the status is 2 for a name the server does not know. Also when it is the first one named (it
    // does not fail the login) and when it is the only one.
    void namedDatabaseThatIsNotThereIsAnError_data()
    {
        QTest::addColumn<QStringList>("databases");
        QTest::addColumn<QStringList>("searched");
        QTest::newRow("misspelt among several") << QStringList{u"Sales"_s, u"Slaes"_s} << QStringList{u"Sales"_s};
        QTest::newRow("misspelt first")
            << QStringList{u"Slaes"_s, u"Sales"_s, u"Stock"_s} << QStringList{u"Sales"_s, u"Stock"_s};
        QTest::newRow("the only one") << QStringList{u"Slaes"_s} << QStringList{};
    }
    void namedDatabaseThatIsNotThereIsAnError()
    {
        QFETCH(QStringList, databases);
        QFETCH(QStringList, searched);
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Sales"_s, u"usp_Pay"_s, u"x"_s)}));
        server->answer(readBackMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Sales"_s, u"usp_Pay"_s, u"x"_s)}));
        QStringList arguments;
        for (const QString &database : databases)
            arguments << u"--database"_s << database;
        const Outcome outcome = run(serverArguments(arguments + QStringList{u"usp_Pay"_s}));
        QCOMPARE(outcome.status, int(cli::UsageError));
        QVERIFY2(outcome.err.contains(u"Нет базы данных Slaes на сервере."_s), qPrintable(outcome.err));
        QStringList batches;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(singleBatchMarker) || request.sql.contains(allBatchMarker))
                batches << request.database;
        }
        QCOMPARE(batches, searched);
        QCOMPARE(outcome.out.contains(u"usp_Pay"_s), !searched.isEmpty());
    }

    // --tables searches the data of the tables whose names contain the mask, as the window does;
    // the values come out as stored, a column that cannot be searched (its time-out too) makes
    // the status 3, and the options of the object search are refused with it.
    void tableContentSearch()
    {
        const QString collect = u"insert #db_search_res (db, type, name, tablename, sch)"_s;
        const QList<TdsColumn> collected{{u"db"_s, TdsType::NVarChar, 258},   {u"crdate"_s, TdsType::DateTime},
                                         {u"xt"_s, TdsType::NVarChar, 40},    {u"xn"_s, TdsType::NVarChar, 4000},
                                         {u"parent_table"_s, TdsType::NVarChar, 128},
                                         {u"main_text"_s, TdsType::NVarChar, 4000},
                                         {u"sch"_s, TdsType::NVarChar, 128}};
        const auto column = [](const QString &table, const QString &name) {
            return QVariantList{u"[Sales]"_s, QVariant(), u"Поле таблицы"_s, name, table, QVariant(), u"dbo"_s};
        };
        server->answer(collect, TdsReply().resultSet(collected, {column(u"SalesOrders"_s, u"Note"_s),
                                                                 column(u"SalesOrders"_s, u"Slow"_s)}));
        server->answer(u"[Note]"_s, TdsReply().resultSet({{u"d"_s, TdsType::NVarCharMax}},
                                                         {{u"R&amp;D &lt;b&gt;, "_s}}));
        server->answer(u"[Slow]"_s,
                       TdsReply().delay(4000).resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{QVariant()}}));

        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = run(serverArguments({u"--database"_s, u"Sales"_s, u"--tables"_s, u"Orders"_s,
                                                     u"--timeout"_s, u"1"_s, u"--format"_s, u"csv"_s, u"R&D"_s}));
        QVERIFY2(timer.elapsed() < 3500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(outcome.status, int(cli::Failure));
        QVERIFY2(outcome.err.contains(u"Slow FROM dbo.SalesOrders"_s), qPrintable(outcome.err));
        const TdsRequest listing = requestsContaining(collect).value(0);
        QCOMPARE(listing.parameters.value(1).value.toString(), u"%Orders%"_s);
        const QList<QStringList> records = parseCsv(outcome.out);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).at(3), u"Note"_s);
        QCOMPARE(records.at(1).at(4), u"R&D <b>"_s);

        for (const QStringList &options : {QStringList{u"--scope"_s, u"names"_s}, QStringList{u"--kinds"_s, u"U"_s},
                                           QStringList{u"--from"_s, u"2024-01-01"_s},
                                           QStringList{u"--to"_s, u"2024-01-01"_s}}) {
            const Outcome refused = run(
                serverArguments(QStringList{u"--database"_s, u"Sales"_s, u"--tables"_s, u"Orders"_s} + options +
                                QStringList{u"x"_s}));
            QCOMPARE(refused.status, int(cli::UsageError));
            QVERIFY2(refused.err.contains(options.first()), qPrintable(refused.err));
        }
    }

    // The parser's own texts (the help's headings, an unknown option) come in the chosen language.
    void parserTextsAreTranslated()
    {
        const Outcome unknown = run({u"--language"_s, u"de"_s, u"--bogus"_s, u"x"_s});
        QCOMPARE(unknown.status, int(cli::UsageError));
        QVERIFY2(unknown.err.contains(u"Unbekannte Option „bogus“."_s), qPrintable(unknown.err));
        const Outcome help = run({u"--language"_s, u"de"_s, u"--help"_s});
        QCOMPARE(help.status, int(cli::FoundSomething));
        QVERIFY2(help.out.contains(u"Optionen:"_s), qPrintable(help.out));
        QVERIFY(!help.out.contains(u"Options:"_s));
        QVERIFY(!help.out.contains(u"Usage:"_s));
    }

    // A login that may not read the msdb job tables still gets its objects; the jobs are left
    // out, and standard error says so (a CI job must not mistake it for "no job uses it").
    void jobsLeftOutForAnOrdinaryLogin()
    {
        server->addLogin(u"ci"_s, u"pw"_s);
        server->denySelect(u"ci"_s, u"msdb.dbo.sysjobs"_s);
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Sales"_s, u"usp_Orders"_s, u"x"_s)}));
        QStringList arguments = serverArguments({u"--database"_s, u"Sales"_s, u"Orders"_s});
        arguments[arguments.indexOf(u"sa"_s)] = u"ci"_s;
        const Outcome outcome = run(arguments);
        QCOMPARE(outcome.status, int(cli::FoundSomething));
        QVERIFY2(outcome.out.contains(u"usp_Orders"_s), qPrintable(outcome.out));
        QVERIFY2(outcome.err.contains(u"msdb"_s), qPrintable(outcome.err));
        QVERIFY(!requestsContaining(singleBatchMarker).first().sql.contains(u"sysjobs"_s));
    }

    // A day before 1753 cannot travel as datetime (the server refuses the request): it selects
    // what 1 January 1753 selects, and goes as that day.
    void datesBoundTheSearch_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QDate>("sentFrom");
        QTest::newRow("plain") << u"2021-02-03"_s << QDate(2021, 2, 3);
        QTest::newRow("before datetime") << u"1700-01-01"_s << QDate(1753, 1, 1);
    }

    void datesBoundTheSearch()
    {
        QFETCH(QString, from);
        QFETCH(QDate, sentFrom);
        server->answer(singleBatchMarker, TdsReply().resultSet(resultTableColumns(), {}));
        run(serverArguments(
            {u"--database"_s, u"Sales"_s, u"--from"_s, from, u"--to"_s, u"2025-06-07"_s, u"x"_s}));
        const TdsRequest request = requestsContaining(singleBatchMarker).value(0);
        const qsizetype count = request.parameters.size();
        QVERIFY(count >= 2);
        QCOMPARE(request.parameters.at(count - 2).value.toDateTime(), QDateTime(sentFrom, QTime(0, 0)));
        QCOMPARE(request.parameters.at(count - 1).value.toDateTime(),
                 QDateTime(QDate(2025, 6, 7), QTime(0, 0)));
    }

    // Rows holding quotes, commas, line breaks, tabs and Cyrillic come out readable in every format.
    void formatsCarryAwkwardValues()
    {
        const QString text = u"create procedure [Оплата]\r\nas select 'a,b', \"q\"\tx"_s;
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(),
                                            {hit(u"Sales"_s, u"Оплата, \"new\""_s, text, u"tab\there"_s),
                                             hit(u"Sales"_s, u"usp_Two"_s, QVariant())}));
        const QString expectedText = u"create procedure [Оплата]\nas select 'a,b', \"q\"\tx"_s;

        Outcome json = run(serverArguments({u"--database"_s, u"Sales"_s, u"--format"_s, u"json"_s, u"x"_s}));
        QCOMPARE(json.status, int(cli::FoundSomething));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray rows = document.array();
        QCOMPARE(rows.size(), 2);
        const QJsonObject first = rows.at(0).toObject();
        QCOMPARE(first.value(u"name"_s).toString(), u"Оплата, \"new\""_s);
        QCOMPARE(first.value(u"text"_s).toString(), expectedText);
        QCOMPARE(first.value(u"created"_s).toString(), u"2026-02-01"_s);
        QCOMPARE(first.value(u"description"_s).toString(), u"tab\there"_s);
        QVERIFY(rows.at(1).toObject().value(u"text"_s).isNull());
        QVERIFY(!json.out.startsWith(QChar(0xFEFF)));

        Outcome csv = run(serverArguments({u"--database"_s, u"Sales"_s, u"--format"_s, u"csv"_s, u"x"_s}));
        const QList<QStringList> records = parseCsv(csv.out);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).first(), u"database"_s);
        QCOMPARE(records.at(1).at(3), u"Оплата, \"new\""_s);
        QCOMPARE(records.at(1).at(4), expectedText);
        QCOMPARE(records.at(2).at(4), QString());

        Outcome tsv = run(serverArguments({u"--database"_s, u"Sales"_s, u"--format"_s, u"tsv"_s, u"x"_s}));
        const QStringList lines = tsv.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QStringList fields = lines.at(1).split(u'\t');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields.at(4), u"create procedure [Оплата]\\nas select 'a,b', \"q\"\\tx"_s);
        QCOMPARE(fields.at(7), u"tab\\there"_s);

        // Without a chosen format and without a terminal: tab-separated values.
        QCOMPARE(run(serverArguments({u"--database"_s, u"Sales"_s, u"x"_s})).out, tsv.out);
    }

    void exitStatusesTellTheOutcome_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QString server = u"127.0.0.1,1"_s;
        QTest::newRow("found") << QStringList{u"--database"_s, u"Sales"_s, u"found"_s}
                               << int(cli::FoundSomething) << QString();
        QTest::newRow("nothing") << QStringList{u"--database"_s, u"Sales"_s, u"none"_s}
                                 << int(cli::FoundNothing) << QString();
        QTest::newRow("no text") << QStringList{u"--database"_s, u"Sales"_s} << int(cli::UsageError)
                                 << u"Укажите один искомый текст."_s;
        QTest::newRow("unknown kind")
            << QStringList{u"--database"_s, u"Sales"_s, u"--kinds"_s, u"P,XX"_s, u"x"_s}
            << int(cli::UsageError) << u"Неизвестный вид объектов: XX"_s;
        QTest::newRow("bad date") << QStringList{u"--database"_s, u"Sales"_s, u"--from"_s, u"31.12.2024"_s,
                                                 u"x"_s}
                                  << int(cli::UsageError) << u"Неверная дата: 31.12.2024"_s;
        QTest::newRow("no database") << QStringList{u"x"_s} << int(cli::UsageError)
                                     << u"Укажите базу данных (--database) или --all-databases."_s;
        QTest::newRow("server error") << QStringList{u"--database"_s, u"Sales"_s, u"broken"_s}
                                      << int(cli::Failure) << u"Invalid column name 'zz'."_s;
    }

    void exitStatusesTellTheOutcome()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        server->answer(QRegularExpression(u"set dateformat dmy"_s), [](const TdsRequest &request) {
            const QString pattern = request.parameters.value(0).value.toString();
            if (pattern == u"%broken%"_s)
                return TdsReply().error(207, u"Invalid column name 'zz'."_s);
            QList<QVariantList> rows;
            if (pattern == u"%found%"_s)
                rows << hit(u"Sales"_s, u"usp_found"_s, u"select 1"_s);
            return TdsReply().resultSet(resultTableColumns(), rows);
        });
        const Outcome outcome = run(serverArguments(arguments));
        QCOMPARE(outcome.status, status);
        if (!message.isEmpty())
            QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    }

    // The password reaches the server from the environment and appears in no output, also not in
    // the message of a failed login.
    void passwordComesFromTheEnvironmentOnly()
    {
        const QString secret = u"S3cr;et'Пароль"_s;
        server->setLogin(u"sa"_s, secret);
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Sales"_s, u"a"_s, u"b"_s)}));
        const Outcome good = run(serverArguments({u"--database"_s, u"Sales"_s, u"x"_s}), secret);
        QVERIFY2(good.status == cli::FoundSomething, qPrintable(good.err));

        const Outcome wrong = run(serverArguments({u"--database"_s, u"Sales"_s, u"x"_s}), secret + u"x"_s);
        QCOMPARE(wrong.status, int(cli::Failure));
        QVERIFY(!wrong.err.isEmpty());
        for (const Outcome &outcome : {good, wrong}) {
            QVERIFY(!outcome.out.contains(u"S3cr"_s));
            QVERIFY(!outcome.err.contains(u"S3cr"_s));
        }

        // No environment variable and no terminal: refused before connecting.
        const int logins = server->loginCount();
        const Outcome none = run(serverArguments({u"--database"_s, u"Sales"_s, u"x"_s}), std::nullopt);
        QCOMPARE(none.status, int(cli::UsageError));
        QVERIFY(none.err.contains(u"MORVEX_PASSWORD"_s));
        QCOMPARE(server->loginCount(), logins);
    }

    // A saved profile gives the server, the login with its stored password and the database.
    void profileGivesTheLogin()
    {
        app::SecretStore::install(std::make_unique<NoSecretStore>());
        app::LoginSettings login;
        login.serverName = serverAddress();
        login.database = u"Stock"_s;
        login.login = u"sa"_s;
        login.password = u"pw"_s;
        login.encryptData = false;
        connection::WriteServerProfile(u"prod"_s, QString(), login, QString());
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Stock"_s, u"a"_s, u"b"_s)}));

        const Outcome outcome = run({u"--profile"_s, u"prod"_s, u"x"_s}, std::nullopt);
        app::SecretStore::install(nullptr);
        QVERIFY2(outcome.status == cli::FoundSomething, qPrintable(outcome.err));
        QCOMPARE(requestsContaining(singleBatchMarker).value(0).database, u"Stock"_s);

        const Outcome missing = run({u"--profile"_s, u"nowhere"_s, u"x"_s}, std::nullopt);
        QCOMPARE(missing.status, int(cli::UsageError));
        QVERIFY(missing.err.contains(u"nowhere"_s));

        // The profile names its login: --user or --windows-auth beside it would be ignored.
        for (const QStringList &login : {QStringList{u"--user"_s, u"other"_s}, QStringList{u"--windows-auth"_s}}) {
            const Outcome both = run(QStringList{u"--profile"_s, u"prod"_s} + login + QStringList{u"x"_s});
            QCOMPARE(both.status, int(cli::UsageError));
        }
    }

    // A profile whose password the desktop's secret store keeps, where no store answers (CI, ssh):
    // MORVEX_PASSWORD gives it, else the terminal, else a message that says how.
    void profilePasswordFromTheEnvironmentOrTheTerminal()
    {
        app::SecretStore::install(std::make_unique<NoSecretStore>());
        const auto restore = qScopeGuard([] { app::SecretStore::install(nullptr); });
        folder->writeFile(u"Morvex_ci.ini"_s, "[Server]\nServerName=" + serverAddress().toUtf8() +
                                                  "\nDatabase=Sales\nWindowsAuth=0\nLogin=sa\nPassword=\n"
                                                  "PasswordInSecretStore=1\nUseEncryptionForData=0\n");
        server->answer(singleBatchMarker,
                       TdsReply().resultSet(resultTableColumns(), {hit(u"Sales"_s, u"a"_s, u"b"_s)}));
        const Outcome fromEnvironment = run({u"--profile"_s, u"ci"_s, u"x"_s}, u"pw"_s);
        QVERIFY2(fromEnvironment.status == cli::FoundSomething, qPrintable(fromEnvironment.err));

        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        cli::ToolConsole console;
        console.out = &out;
        console.err = &err;
        QStringList prompts;
        console.promptPassword = [&prompts](const QString &prompt) -> std::optional<QString> {
            prompts << prompt;
            return u"pw"_s;
        };
        const int status = cli::RunSearchTool({u"morvex-search"_s, u"--profile"_s, u"ci"_s, u"x"_s}, console);
        QVERIFY2(status == cli::FoundSomething, err.data().constData());
        QCOMPARE(prompts.size(), 1);
        QVERIFY(prompts.first().contains(u"sa"_s));

        const Outcome neither = run({u"--profile"_s, u"ci"_s, u"x"_s}, std::nullopt);
        QCOMPARE(neither.status, int(cli::UsageError));
        QVERIFY2(neither.err.contains(u"MORVEX_PASSWORD"_s), qPrintable(neither.err));
    }

    // An interrupt during a slow reply: the connection's cancel sends the attention, status 130.
    void interruptCancelsTheRunningStatement()
    {
        server->answer(singleBatchMarker, TdsReply().delay(5000).resultSet(resultTableColumns(), {}));
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        std::atomic<bool> interrupted{false};
        std::thread interrupter;
        cli::ToolConsole console;
        console.out = &out;
        console.err = &err;
        console.environmentPassword = u"pw"_s;
        console.interrupted = [&interrupted] { return interrupted.load(); };
        console.connectionOpened = [&](db::Connection *connection) {
            if (!connection)
                return;
            interrupter = std::thread([connection, &interrupted] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                interrupted = true;
                connection->cancel();
            });
        };
        QElapsedTimer timer;
        timer.start();
        const int status = cli::RunSearchTool(QStringList{u"morvex-search"_s} +
                                                  serverArguments({u"--database"_s, u"Sales"_s, u"x"_s}),
                                              console);
        interrupter.join();
        QCOMPARE(status, int(cli::Interrupted));
        QVERIFY(timer.elapsed() < 4000);
        QTRY_COMPARE(server->attentionCount(), 1);
        QVERIFY(out.data().isEmpty());
    }

    // The script search alone, without a server, finds what the window's search finds.
    void scriptsFolderAlone()
    {
        QTemporaryDir scripts;
        QDir(scripts.path()).mkpath(u"sub"_s);
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(scripts.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(u"a.sql"_s, "-- Pays an order\ncreate procedure usp_Pay as select 1\n");
        write(u"sub/usp_pay_old.sql"_s, "select 2\n");
        write(u"b.sql"_s, "select 3\n");
        write(u"notes.txt"_s, "usp_Pay\n");

        const Outcome outcome = run(
            {u"--disk"_s, scripts.path(), u"--format"_s, u"csv"_s, u"--language"_s, u"en"_s, u"USP_PAY"_s},
            std::nullopt);
        QCOMPARE(outcome.status, int(cli::FoundSomething));
        QList<QStringList> records = parseCsv(outcome.out);
        records.removeFirst();
        QStringList names;
        for (const QStringList &record : records) {
            QCOMPARE(record.at(0), u"Disk"_s);
            QCOMPARE(record.at(2), u"File"_s);
            QCOMPARE(record.at(1), QDate::currentDate().toString(Qt::ISODate));
            names << record.at(3);
        }
        names.sort();
        QCOMPARE(names, (QStringList{u"a.sql"_s, u"sub/usp_pay_old.sql"_s}));

        const Outcome none =
            run({u"--disk"_s, scripts.path(), u"--scope"_s, u"contents"_s, u"usp_pay_old"_s}, std::nullopt);
        QCOMPARE(none.status, int(cli::FoundNothing));
    }

private:
    // RFC 4180: quoted fields, doubled quotes, CR LF between records, line breaks kept in quotes.
    static QList<QStringList> parseCsv(const QString &text)
    {
        QList<QStringList> records;
        QStringList record;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += c;
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                record << field;
                field.clear();
            } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                record << field;
                records << record;
                record.clear();
                field.clear();
                ++i;
            } else {
                field += c;
            }
        }
        return records;
    }
};

QTEST_GUILESS_MAIN(TestSearchTool)
#include "tst_SearchTool.moc"
