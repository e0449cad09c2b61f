#include "support/TdsSession.h"

#include "support/TdsBytes.h"
#include "support/TdsLogin7Parser.h"
#include "support/TdsProcedureTokens.h"
#include "support/TdsRpcParser.h"
#include "support/TdsServerState.h"
#include "support/TdsTokenWriter.h"

#include <QRegularExpression>
#include <QtDebug>

#include <poll.h>

namespace testsupport::tds {

namespace {

namespace prelogin {
constexpr int EncryptOff = 0, EncryptOn = 1, EncryptNotSupported = 2, EncryptRequired = 3;
}

const QString kServerName = QStringLiteral("SCRIPTED");
constexpr qsizetype kFlushThreshold = 64 * 1024;
constexpr quint16 kSelectCommand = 0xC1;

namespace envchange {
constexpr quint8 Database = 1, Language = 2, PacketSize = 4, Collation = 7, BeginTransaction = 8,
                 CommitTransaction = 9, RollbackTransaction = 10;
}

bool writesDone(TdsReply::Item::Kind kind)
{
    using K = TdsReply::Item::Kind;
    return kind == K::ResultSet || kind == K::GeneratedRows || kind == K::RepeatedRows ||
           kind == K::RowCount || kind == K::Error || kind == K::Procedure;
}

// Session options (sent by drivers and by the program's own connection set-up) need no script: unless a
// test scripts them, they get a plain DONE. They are still logged.
bool isSessionOptions(const QString &sql)
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*(SET\s+(TEXTSIZE|QUOTED_IDENTIFIER|ANSI_\w+|CONCAT_NULL_YIELDS_NULL|ARITHABORT|)"
            R"(NOCOUNT|IMPLICIT_TRANSACTIONS|TRANSACTION\s+ISOLATION\s+LEVEL|LOCK_TIMEOUT|DATEFORMAT)\b[^;]*;?\s*)+$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(sql).hasMatch();
}

// The three parts (database, schema, name) that a table name resolves to in that database; empty for a
// name on a linked server.
QStringList objectName(const QStringList &parts, const QString &database)
{
    if (parts.isEmpty() || parts.size() > 3)
        return {};
    QString db = parts.size() == 3 ? parts[0] : QString();
    QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    return {db.isEmpty() ? database : db, schema.isEmpty() ? QStringLiteral("dbo") : schema, parts.last()};
}

TdsReply failureReply(const TdsTemporaryTables::Failure &failure)
{
    return TdsReply().error(failure.number, failure.message, failure.severity, failure.state);
}

QString stripOutputKeyword(QString type)
{
    static const QRegularExpression output(QStringLiteral(R"(\s+(output|out)\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return type.remove(output).trimmed();
}

} // namespace

TdsSession::TdsSession(int fd, TdsServerState &state)
    : m_state(state), m_socket(fd, state.stopFd), m_connection(state.addConnection()),
      m_temporaryTables(m_connection)
{
    std::lock_guard lock(m_state.mutex);
    m_collation = m_state.collation;
}

TdsSession::~TdsSession()
{
    std::lock_guard lock(m_state.mutex);
    TdsTemporaryTables::sessionEnded(m_state.temporaryTables, m_connection);
    m_state.connectionRecords[m_connection].closed = true;
}

template <class F> void TdsSession::updateRecord(F &&change)
{
    std::lock_guard lock(m_state.mutex);
    change(m_state.connectionRecords[m_connection]);
}

void TdsSession::run()
{
    try {
        if (!strictStart()) {
            m_socket.drop();
            return;
        }
        for (;;) {
            const TdsMessage message = m_socket.readMessage();
            {
                std::lock_guard lock(m_state.mutex);
                if (m_state.silent)
                    continue;
            }
            if (m_socket.encrypted() || m_handshakeDone)
                updateRecord([](TdsConnectionRecord &r) { ++r.messagesAfterHandshake; });
            const bool beforeLogin = message.type != packet::PreLogin && message.type != packet::Login7;
            if (beforeLogin && !m_loggedIn) {
                qWarning("scripted TDS server: request before login (type 0x%02x)", message.type);
                m_socket.drop();
                return;
            }
            switch (message.type) {
            case packet::PreLogin:
                if (!preLogin(message.body)) {
                    m_socket.drop();
                    return;
                }
                break;
            case packet::Login7: {
                const bool encrypted = m_socket.encrypted();
                updateRecord([encrypted](TdsConnectionRecord &r) {
                    r.loginReceived = true;
                    r.loginEncrypted = encrypted;
                });
                if (m_loginOnlyTls)
                    m_socket.endTls();
                if (!login(message.body)) {
                    m_socket.drop();
                    return;
                }
                break;
            }
            case packet::SqlBatch:
                sqlBatch(message.body);
                break;
            case packet::Rpc:
                rpc(message.body);
                break;
            case packet::TransactionManager:
                transaction(message.body);
                break;
            case packet::Attention:
                attention();
                break;
            default:
                qWarning("scripted TDS server: unexpected message type 0x%02x", message.type);
                m_socket.drop();
                return;
            }
            if (m_dropped)
                return;
        }
    } catch (const TdsConnectionClosed &) {
        // The client left or the server stops; nothing more to answer.
    } catch (const TdsProtocolError &error) {
        qWarning("scripted TDS server: %s", error.what());
        m_socket.drop();
    }
}

bool TdsSession::strictStart()
{
    TdsEncryption encryption;
    {
        std::lock_guard lock(m_state.mutex);
        encryption = m_state.encryption;
    }
    if (encryption != TdsEncryption::Strict)
        return true;
    // A client that begins with a plain PRELOGIN breaks the handshake off at its first byte.
    const std::optional<TlsHandshakeInfo> info = m_socket.startTlsFirst(m_state.certificateFor(m_connection));
    if (!info)
        return false;
    m_handshakeDone = true;
    updateRecord([&info](TdsConnectionRecord &r) {
        r.tlsFirst = true;
        r.handshake = true;
        r.encryptedSession = true;
        r.alpn = info->alpn;
        r.tlsServerName = info->serverName;
    });
    return true;
}

bool TdsSession::preLogin(const QByteArray &body)
{
    // The client's ENCRYPTION option: 0 offers TLS, 1 asks for it, 2 has none, 3 requires it.
    int clientEncryption = prelogin::EncryptNotSupported;
    ByteReader options(body);
    for (quint8 token = options.u8(); token != 0xFF; token = options.u8()) {
        const quint16 offset = options.u16be();
        const quint16 length = options.u16be();
        if (token == 0x01 && length >= 1)
            clientEncryption = quint8(ByteReader(body, offset).u8());
    }
    TdsEncryption serverEncryption;
    bool answerOffToOn = false;
    {
        std::lock_guard lock(m_state.mutex);
        serverEncryption = m_state.encryption;
        answerOffToOn = m_state.answerEncryptOffToOn;
    }
    updateRecord([clientEncryption](TdsConnectionRecord &r) { r.clientEncryption = clientEncryption; });

    // SQL Server's answer for each setting: without a certificate it never encrypts; with one it
    // encrypts what the client asks for (the login alone when the client merely offers TLS), and
    // with "force encryption" the whole session or nothing.
    const bool clientCanTls = clientEncryption != prelogin::EncryptNotSupported;
    quint8 answer = prelogin::EncryptNotSupported;
    bool tls = false;
    m_loginOnlyTls = false;
    switch (serverEncryption) {
    case TdsEncryption::NotSupported:
        break;
    case TdsEncryption::Offered:
        if (clientEncryption == prelogin::EncryptOff) {
            answer = prelogin::EncryptOff;
            m_loginOnlyTls = true;
        } else if (clientCanTls) {
            answer = prelogin::EncryptOn;
        }
        tls = clientCanTls;
        break;
    case TdsEncryption::Forced:
        if (!clientCanTls)
            return false;
        answer = clientEncryption == prelogin::EncryptOff ? prelogin::EncryptRequired : prelogin::EncryptOn;
        tls = true;
        break;
    case TdsEncryption::Strict:
        // TLS is there already; PRELOGIN negotiates no second one inside it.
        answer = prelogin::EncryptNotSupported;
        break;
    }
    if (answerOffToOn && tls && clientEncryption == prelogin::EncryptOn) {
        answer = prelogin::EncryptOff;
        m_loginOnlyTls = true;
    }
    updateRecord([answer](TdsConnectionRecord &r) { r.encryptionAnswered = answer; });

    // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS (off).
    const quint8 layout[][2] = {{0x00, 6}, {0x01, 1}, {0x02, 1}, {0x03, 0}, {0x04, 1}};
    QByteArray &out = m_socket.out();
    ByteWriter w(out);
    quint16 offset = quint16(std::size(layout) * 5 + 1);
    for (const auto &option : layout) {
        w.u8(option[0]);
        w.u16be(offset);
        w.u16be(option[1]);
        offset += option[1];
    }
    w.u8(0xFF);
    w.u8(16); // server version 16.0.1000.0
    w.u8(0);
    w.u16be(1000);
    w.u16be(0);
    w.u8(answer);
    w.u8(0x00);
    w.u8(0x00);
    m_socket.flush(true);
    if (!tls)
        return true;

    if (!m_socket.startTls(m_state.certificateFor(m_connection)))
        return false; // the client refused the certificate
    m_handshakeDone = true;
    const bool wholeSession = !m_loginOnlyTls;
    const QString serverName = m_socket.tlsServerName();
    updateRecord([wholeSession, &serverName](TdsConnectionRecord &r) {
        r.handshake = true;
        r.encryptedSession = wholeSession;
        r.tlsServerName = serverName;
    });
    return true;
}

bool TdsSession::login(const QByteArray &body)
{
    const Login7 request = parseLogin7(body);
    updateRecord([&request](TdsConnectionRecord &r) {
        r.application = request.appName;
        r.serverName = request.serverName;
    });
    QString defaultDatabase;
    Collation collation;
    int delay = 0;
    {
        std::lock_guard lock(m_state.mutex);
        defaultDatabase = m_state.databases.value(0, QStringLiteral("master"));
        collation = m_collation;
        delay = m_state.loginDelayMs;
    }
    if (delay > 0) {
        // Ends early when the server shuts down.
        pollfd stop{m_state.stopFd, POLLIN, 0};
        ::poll(&stop, 1, delay);
    }
    TdsTokenWriter w(m_socket.out(), collation);
    const QString database =
        request.database.isEmpty() ? defaultDatabase : m_state.knownDatabase(request.database);
    const bool credentialsOk =
        !request.integratedSecurity && m_state.acceptsLogin(request.userName, request.password);
    if (!credentialsOk || database.isEmpty()) {
        if (credentialsOk)
            w.message(true, 4060, 1, 11,
                      QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                          .arg(request.database),
                      kServerName);
        w.message(true, 18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(request.userName),
                  kServerName);
        w.done(token::Done, done::Error);
        m_socket.flush(true);
        return false;
    }

    const int packetSize =
        (request.packetSize >= 512 && request.packetSize <= 32767) ? int(request.packetSize) : 4096;
    m_database = database;
    m_loginDatabase = database;
    m_login = request.userName;
    w.envChangeString(envchange::Database, database, QStringLiteral("master"));
    w.message(false, 5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(database),
              kServerName);
    w.envChangeBytes(envchange::Collation,
                     QByteArray(reinterpret_cast<const char *>(collation.bytes.data()), 5), QByteArray());
    w.envChangeString(envchange::Language, QStringLiteral("us_english"), QString());
    w.message(false, 5703, 1, 0, QStringLiteral("Changed language setting to us_english."), kServerName);
    w.loginAck(QStringLiteral("Microsoft SQL Server"), 16, 0, 1000);
    w.envChangeString(envchange::PacketSize, QString::number(packetSize), QStringLiteral("4096"));
    QString routeServer;
    quint16 routePort = 0;
    {
        std::lock_guard lock(m_state.mutex);
        routeServer = m_state.routeServer;
        routePort = m_state.routePort;
    }
    if (!routeServer.isEmpty())
        w.envChangeRouting(routeServer, routePort);
    w.done(token::Done, done::Final);
    {
        std::lock_guard lock(m_state.mutex);
        ++m_state.connections;
        TdsConnectionRecord &record = m_state.connectionRecords[m_connection];
        record.user = request.userName;
        record.database = database;
        record.currentDatabase = database;
        record.dateFormat = m_dateFormat;
    }
    m_socket.flush(true);
    m_socket.setPacketSize(packetSize);
    m_loggedIn = true;
    return true;
}

TdsReply TdsSession::replyFor(const TdsRequest &request)
{
    if (auto reply = m_state.findReply(request))
        return *reply;
    return TdsReply().error(50000, QStringLiteral("no scripted answer for: %1").arg(request.sql));
}

void TdsSession::useDatabase(const QString &name, bool *failed)
{
    TdsTokenWriter w(m_socket.out(), m_collation);
    const QString known = m_state.knownDatabase(name);
    if (known.isEmpty()) {
        w.message(
            true, 911, 1, 16,
            QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                .arg(name),
            kServerName);
        *failed = true;
        return;
    }
    w.envChangeString(envchange::Database, known, m_database);
    w.message(false, 5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(known), kServerName);
    m_database = known;
    updateRecord([&known](TdsConnectionRecord &r) { r.currentDatabase = known; });
    *failed = false;
}

std::optional<TdsReply> TdsSession::builtInReply(const QString &sql,
                                                 const QList<TdsStatement> &statements) const
{
    // SQL Server checks a permission when the statement that needs it runs, after the ones before it;
    // refusing the whole request when any statement names a denied object is stricter, which suits tests.
    QString database = m_database;
    for (const TdsStatement &statement : statements) {
        if (statement.kind == TdsStatement::Kind::Use && !m_state.knownDatabase(statement.name).isEmpty()) {
            database = m_state.knownDatabase(statement.name);
        } else if (statement.kind == TdsStatement::Kind::ObjectReference) {
            const QStringList denied = m_state.deniedSelect(m_login, objectName(statement.parts, database));
            if (!denied.isEmpty())
                return TdsReply().error(
                    229,
                    QStringLiteral("The SELECT permission was denied on the object '%1', database '%2', "
                                   "schema '%3'.")
                        .arg(denied[2], denied[0], denied[1]),
                    14, 5);
        }
    }
    if (const auto items = TdsSqlScanner::permissionQuery(sql)) {
        QList<TdsColumn> columns;
        QVariantList row;
        for (const TdsSqlScanner::PermissionItem &item : *items) {
            columns.append({item.alias, TdsType::Int});
            row.append(m_state.deniedSelect(m_login, objectName(item.parts, m_database)).isEmpty() ? 1 : 0);
        }
        return TdsReply().resultSet(columns, {row});
    }
    return std::nullopt;
}

std::optional<TdsReply> TdsSession::runStatement(const TdsStatement &statement, bool batch)
{
    if (statement.kind == TdsStatement::Kind::DateFormat) {
        static const QStringList orders{QStringLiteral("mdy"), QStringLiteral("dmy"), QStringLiteral("ymd"),
                                        QStringLiteral("ydm"), QStringLiteral("myd"), QStringLiteral("dym")};
        if (!orders.contains(statement.name))
            return TdsReply().error(
                2741, QStringLiteral("SET DATEFORMAT date order '%1' is invalid.").arg(statement.name));
        if (batch) {
            m_dateFormat = statement.name;
            updateRecord([&statement](TdsConnectionRecord &r) { r.dateFormat = statement.name; });
        }
        return std::nullopt;
    }
    std::lock_guard lock(m_state.mutex);
    if (const auto failure = m_temporaryTables.apply(statement, m_state.temporaryTables))
        return failureReply(*failure);
    return std::nullopt;
}

void TdsSession::sqlBatch(const QByteArray &body)
{
    const QString text = parseSqlBatch(body);
    TdsTokenWriter w(m_socket.out(), m_collation);
    TdsRequest request;
    request.sql = text;
    request.database = m_database;
    request.dateFormat = m_dateFormat;
    request.connection = m_connection;
    request.encrypted = m_socket.encrypted();
    m_state.record(request);

    const QList<TdsStatement> statements = TdsSqlScanner::scan(text);
    std::optional<TdsReply> scripted = builtInReply(text, statements);
    // USE, SET DATEFORMAT and temporary tables take effect statement by statement as the batch runs; at
    // the first that fails the batch ends with its error, and nothing more of it is applied or answered.
    QString remainder = text; // the batch without its USE statements
    for (auto it = statements.crbegin(); it != statements.crend(); ++it) {
        if (it->kind == TdsStatement::Kind::Use)
            remainder.remove(it->begin, it->end - it->begin);
    }
    bool useAnswered = false; // its DONE is written once it is known whether more follows
    if (!scripted) {
        m_temporaryTables.beginRequest(false);
        for (const TdsStatement &statement : statements) {
            if (statement.kind != TdsStatement::Kind::Use) {
                scripted = runStatement(statement, true);
                if (scripted)
                    break;
                continue;
            }
            if (useAnswered)
                w.done(token::Done, done::More);
            bool failed = false;
            useDatabase(statement.name, &failed);
            if (failed) {
                w.done(token::Done, done::Error);
                m_temporaryTables.endRequest();
                m_socket.flush(true);
                return;
            }
            useAnswered = true;
        }
        m_temporaryTables.endRequest();
        static const QRegularExpression separators(QStringLiteral(R"(^[\s;]*)"));
        remainder.remove(separators);
        if (!scripted && useAnswered && remainder.trimmed().isEmpty()) {
            w.done(token::Done, done::Final);
            m_socket.flush(true);
            return;
        }
    }
    if (useAnswered)
        w.done(token::Done, done::More);

    if (!scripted)
        scripted = m_state.findReply(request);
    if (!scripted && isSessionOptions(remainder))
        scripted = TdsReply();
    bool hadError = false;
    switch (play(scripted ? *scripted : replyFor(request), token::Done, false, &hadError)) {
    case Outcome::Completed:
        m_socket.flush(true);
        break;
    case Outcome::Attention:
        finishWithAttention();
        break;
    case Outcome::Dropped:
        break;
    }
}

TdsReply TdsSession::statementReply(const TdsRequest &request)
{
    const QList<TdsStatement> statements = TdsSqlScanner::scan(request.sql);
    if (auto reply = builtInReply(request.sql, statements))
        return *reply;
    // A USE or SET DATEFORMAT inside the request ends with it, as SQL Server undoes them when
    // sp_executesql returns; the temporary tables it creates go then too.
    std::optional<TdsReply> failure;
    m_temporaryTables.beginRequest(true);
    for (const TdsStatement &statement : statements) {
        if (statement.kind != TdsStatement::Kind::Use && (failure = runStatement(statement, false)))
            break;
    }
    m_temporaryTables.endRequest();
    return failure ? *failure : replyFor(request);
}

void TdsSession::rpc(const QByteArray &body)
{
    const QList<RpcCall> calls = parseRpcRequest(body);
    TdsTokenWriter w(m_socket.out(), m_collation);
    for (qsizetype c = 0; c < calls.size(); ++c) {
        const RpcCall &call = calls[c];
        const QString procedure = call.procedure.toLower();
        TdsRequest request;
        request.rpc = true;
        request.procedure = call.procedure;
        request.database = m_database;
        request.dateFormat = m_dateFormat;
        request.connection = m_connection;
        request.encrypted = m_socket.encrypted();
        QList<RpcParameter> values = call.parameters;
        QString declarations;
        int returnHandle = -1;
        bool answer = true;
        bool record = true;
        bool statement = true; // the request carries SQL text, not a procedure's name
        auto param = [&](int i) {
            return i < call.parameters.size() ? call.parameters[i].value : QVariant();
        };
        if (procedure == QLatin1String("sp_executesql")) {
            request.sql = param(0).toString();
            declarations = param(1).toString();
            values = call.parameters.mid(2);
        } else if (procedure == QLatin1String("sp_prepexec") || procedure == QLatin1String("sp_prepare")) {
            declarations = param(1).toString();
            request.sql = param(2).toString();
            returnHandle = m_nextHandle++;
            m_prepared.insert(returnHandle, {request.sql, declarations});
            values =
                procedure == QLatin1String("sp_prepexec") ? call.parameters.mid(3) : QList<RpcParameter>();
            answer = procedure == QLatin1String("sp_prepexec");
        } else if (procedure == QLatin1String("sp_execute")) {
            const int handle = param(0).toInt();
            const auto prepared = m_prepared.constFind(handle);
            if (prepared == m_prepared.constEnd()) {
                request.sql = QStringLiteral("sp_execute %1").arg(handle);
            } else {
                request.sql = prepared->sql;
                declarations = prepared->declarations;
            }
            values = call.parameters.mid(1);
        } else if (procedure == QLatin1String("sp_unprepare")) {
            m_prepared.remove(param(0).toInt());
            answer = false;
            record = false;
        } else {
            request.sql = call.procedure;
            statement = false;
        }

        const auto declared = parseParameterDeclarations(declarations);
        for (qsizetype i = 0; i < values.size(); ++i) {
            TdsParameter p;
            p.name = values[i].name;
            if (i < declared.size()) {
                if (p.name.isEmpty())
                    p.name = declared[i].first;
                p.declaredType = stripOutputKeyword(declared[i].second);
            } else {
                p.declaredType = values[i].typeName;
            }
            p.value = values[i].value;
            request.parameters.append(p);
        }
        if (record)
            m_state.record(request);

        bool hadError = false;
        if (answer) {
            const Outcome outcome = play(statement ? statementReply(request) : replyFor(request),
                                         token::DoneInProc, true, &hadError);
            if (outcome == Outcome::Attention) {
                finishWithAttention();
                return;
            }
            if (outcome == Outcome::Dropped)
                return;
        }
        w.returnStatus(0);
        if (returnHandle >= 0)
            w.returnValueInt(0, call.parameters.value(0).name, returnHandle);
        const bool lastCall = c == calls.size() - 1;
        w.done(token::DoneProc,
               quint16((lastCall ? done::Final : done::More) | (hadError ? done::Error : 0)));
    }
    m_socket.flush(true);
}

void TdsSession::transaction(const QByteArray &body)
{
    ByteReader r(body, skipAllHeaders(body));
    const quint16 requestType = r.u16();
    TdsTokenWriter w(m_socket.out(), m_collation);
    TdsRequest request;
    request.transaction = true;
    request.database = m_database;
    request.connection = m_connection;
    request.encrypted = m_socket.encrypted();
    auto descriptor = [](quint64 id) {
        QByteArray bytes;
        ByteWriter(bytes).u64(id);
        return bytes;
    };
    auto begin = [&] {
        ++m_transactionId;
        w.envChangeBytes(envchange::BeginTransaction, descriptor(m_transactionId), QByteArray());
    };
    switch (requestType) {
    case 5: // begin
        request.sql = QStringLiteral("BEGIN TRANSACTION");
        begin();
        break;
    case 7: // commit
    case 8: // rollback
    {
        const bool commit = requestType == 7;
        request.sql = commit ? QStringLiteral("COMMIT TRANSACTION") : QStringLiteral("ROLLBACK TRANSACTION");
        bool beginNew = false;
        if (!r.atEnd()) {
            r.bVarchar(); // transaction name
            if (!r.atEnd())
                beginNew = (r.u8() & 0x01) != 0;
        }
        w.envChangeBytes(commit ? envchange::CommitTransaction : envchange::RollbackTransaction, QByteArray(),
                         descriptor(m_transactionId));
        if (beginNew)
            begin();
        break;
    }
    case 9:
        request.sql = QStringLiteral("SAVE TRANSACTION");
        break;
    default:
        request.sql = QStringLiteral("TRANSACTION REQUEST %1").arg(requestType);
        break;
    }
    m_state.record(request);
    w.done(token::Done, done::Final);
    m_socket.flush(true);
}

void TdsSession::attention()
{
    {
        // Counted before the acknowledgement goes out, so a client that got it sees the count.
        std::lock_guard lock(m_state.mutex);
        ++m_state.attentions;
    }
    TdsTokenWriter(m_socket.out(), m_collation).done(token::Done, done::Attention);
    m_socket.flush(true);
}

void TdsSession::finishWithAttention()
{
    attention();
}

bool TdsSession::rowsMayFlush()
{
    if (m_socket.pending() < kFlushThreshold)
        return false;
    m_socket.flush(false);
    return m_socket.attentionArrived();
}

TdsSession::Outcome TdsSession::play(const TdsReply &reply, quint8 doneToken, bool moreAfter, bool *hadError)
{
    using K = TdsReply::Item::Kind;
    TdsTokenWriter w(m_socket.out(), m_collation);
    const auto &items = reply.items();
    qsizetype lastDone = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (writesDone(items[i].kind))
            lastDone = i;
    }
    bool trailingInfo = false;
    for (qsizetype i = lastDone + 1; i < items.size(); ++i)
        trailingInfo = trailingInfo || items[i].kind == K::Info;
    const bool closingDone = doneToken == token::Done && (lastDone < 0 || trailingInfo);

    if (m_socket.attentionArrived())
        return Outcome::Attention;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TdsReply::Item &item = items[i];
        const quint16 more = (moreAfter || i < lastDone || closingDone) ? done::More : done::Final;
        switch (item.kind) {
        case K::ResultSet:
            w.columnMetadata(item.columns);
            for (const QVariantList &row : item.rows) {
                w.row(item.columns, row);
                if (rowsMayFlush())
                    return Outcome::Attention;
            }
            w.done(doneToken, done::Count | more, quint64(item.rows.size()), kSelectCommand);
            break;
        case K::GeneratedRows:
            w.columnMetadata(item.columns);
            for (qint64 r = 0; r < item.count; ++r) {
                w.row(item.columns, item.generator(r));
                if (rowsMayFlush())
                    return Outcome::Attention;
            }
            w.done(doneToken, done::Count | more, quint64(item.count), kSelectCommand);
            break;
        case K::RepeatedRows: {
            w.columnMetadata(item.columns);
            QList<QByteArray> encoded;
            for (const QVariantList &row : item.rows) {
                QByteArray bytes;
                TdsTokenWriter(bytes, m_collation).row(item.columns, row);
                encoded.append(bytes);
            }
            for (qint64 r = 0; r < item.count; ++r) {
                m_socket.out().append(encoded[r % encoded.size()]);
                if (rowsMayFlush())
                    return Outcome::Attention;
            }
            w.done(doneToken, done::Count | more, quint64(item.count), kSelectCommand);
            break;
        }
        case K::RowCount:
            w.done(doneToken, done::Count | more, quint64(item.count));
            break;
        case K::Error:
            w.message(true, item.number, item.state, item.severity, item.message, kServerName);
            w.done(doneToken, done::Error | more);
            *hadError = true;
            break;
        case K::Procedure:
            writeProcedureInBatch(w, item, more);
            break;
        case K::Info:
            w.message(false, item.number, item.state, item.severity, item.message, kServerName);
            break;
        case K::Delay:
            m_socket.flush(false);
            if (m_socket.waitForAttention(item.milliseconds))
                return Outcome::Attention;
            break;
        case K::Drop:
            if (m_socket.pending() > 0)
                m_socket.flush(false);
            m_socket.drop();
            m_dropped = true;
            return Outcome::Dropped;
        }
    }
    if (closingDone)
        w.done(token::Done, moreAfter ? done::More : done::Final);
    return Outcome::Completed;
}

} // namespace testsupport::tds
