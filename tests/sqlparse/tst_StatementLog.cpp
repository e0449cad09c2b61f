#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/StatementLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::ScriptedTdsServer;
using testsupport::TdsReply;
using testsupport::TdsRequest;
using testsupport::TdsType;
using testsupport::tds::StatementLog;

namespace {

TdsRequest batch(const QString &sql)
{
    TdsRequest request;
    request.sql = sql;
    return request;
}

TdsRequest rpc(const QString &procedure, const QString &sql)
{
    TdsRequest request;
    request.rpc = true;
    request.procedure = procedure;
    request.sql = sql;
    return request;
}

TdsRequest transaction(const QString &sql)
{
    TdsRequest request;
    request.transaction = true;
    request.sql = sql;
    return request;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(TdsRequest)

class tst_StatementLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Run outside ctest, the test process gets a log of its own.
        if (qEnvironmentVariableIsEmpty("MORVEX_STATEMENT_LOG"))
            qputenv("MORVEX_STATEMENT_LOG", m_ownLog.path().toLocal8Bit());
    }

    void keepsTextsThatAreStatements_data()
    {
        QTest::addColumn<TdsRequest>("request");
        QTest::addColumn<bool>("kept");
        const QString text = u"SELECT name FROM sys.databases WHERE name = @P1"_s;
        QTest::newRow("batch") << batch(u"SELECT 'Шкаф ☺'"_s) << true;
        QTest::newRow("sp_executesql") << rpc(u"sp_executesql"_s, text) << true;
        QTest::newRow("sp_prepexec") << rpc(u"sp_prepexec"_s, text) << true;
        QTest::newRow("sp_prepare") << rpc(u"SP_PREPARE"_s, text) << true;
        // The text of sp_execute came with its prepare; an unknown handle leaves a placeholder.
        QTest::newRow("sp_execute") << rpc(u"sp_execute"_s, u"sp_execute 7"_s) << false;
        QTest::newRow("procedure by name") << rpc(u"sp_who"_s, u"sp_who"_s) << false;
        QTest::newRow("transaction manager") << transaction(u"BEGIN TRANSACTION"_s) << false;
        QTest::newRow("blank batch") << batch(u" \r\n"_s) << false;
    }

    void keepsTextsThatAreStatements()
    {
        QFETCH(TdsRequest, request);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"statements"_s); // created on first use
        StatementLog log(folder);
        log.record(request);
        if (!kept) {
            QVERIFY(entries(folder).isEmpty());
            return;
        }
        const QByteArray hash = QCryptographicHash::hash(request.sql.toUtf8(), QCryptographicHash::Sha1);
        const QString name = QString::fromLatin1(hash.toHex()) + u".sql"_s;
        QCOMPARE(entries(folder), QStringList{name}); // no temporary file left beside it
        QCOMPARE(log.filePath(request.sql), QDir(folder).filePath(name));
        QCOMPARE(readFile(QDir(folder).filePath(name)), request.sql.toUtf8());
    }

    void oneFilePerDistinctText()
    {
        QTemporaryDir dir;
        StatementLog log(dir.path());
        const QString first = u"SELECT 1"_s;
        const QString second = u"SELECT 1 "_s;
        log.record(batch(first));
        log.record(rpc(u"sp_executesql"_s, first));
        log.record(batch(second));
        QCOMPARE(entries(dir.path()).size(), 2);

        // A second process with the same text finds the file there and leaves it as it is.
        QFile existing(log.filePath(first));
        QVERIFY(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        existing.write("written by another process");
        existing.close();
        StatementLog other(dir.path());
        other.record(batch(first));
        QCOMPARE(readFile(log.filePath(first)), QByteArray("written by another process"));
        QCOMPARE(entries(dir.path()).size(), 2);
    }

    // Through the real driver: the server's log of requests reaches the process's statement log,
    // the parameterised statement with the driver's own markers.
    void serverWritesWhatTheDriverSends()
    {
        ScriptedTdsServer server;
        server.answer(u"sys.databases"_s,
                      TdsReply().resultSet({{u"name"_s, TdsType::NVarChar}}, {{u"master"_s}}));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.addLine(u"SELECT name FROM sys.databases"_s);
        query.addLine(u"WHERE name = :name"_s);
        query.setParameter(u"name"_s, u"master"_s);
        QCOMPARE(query.open().rowCount(), 1);
        db::Query plain(connection);
        plain.addLine(u"SELECT name FROM sys.databases ORDER BY name"_s);
        plain.open();

        StatementLog *log = StatementLog::fromEnvironment();
        QVERIFY(log);
        QStringList sent;
        for (const TdsRequest &request : server.requests()) {
            if (request.sql.contains(u"sys.databases"_s))
                sent.append(request.sql);
        }
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent.first().contains(u"@P1"_s), qPrintable(sent.first()));
        for (const QString &sql : sent)
            QCOMPARE(readFile(log->filePath(sql)), sql.toUtf8());
    }

private:
    QTemporaryDir m_ownLog;
};

QTEST_GUILESS_MAIN(tst_StatementLog)
#include "tst_StatementLog.moc"
