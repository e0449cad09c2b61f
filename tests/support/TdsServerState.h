#pragma once

#include "support/TdsReply.h"
#include "support/TdsTemporaryTables.h"
#include "support/TdsTokenWriter.h"
#include "support/TestCertificates.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <optional>
#include <utility>

namespace testsupport::tds {

// What the listener and its connections share: the scripted answers, the accepted credentials and
// databases, and the log of requests. Every member is guarded by the mutex.
struct TdsServerState
{
    struct Rule
    {
        QRegularExpression pattern;
        QString contains;
        TdsReply reply;
        TdsResponder responder; // replaces reply when set
    };

    mutable std::mutex mutex;
    QString user = QStringLiteral("sa");
    QString password = QStringLiteral("secret");
    QList<std::pair<QString, QString>> otherLogins;   // accepted besides user / password
    QHash<QString, QList<QStringList>> deniedSelects; // login in lower case -> database, schema, object
    TdsTemporaryTables::SharedTables temporaryTables; // the ##tables of all sessions
    QStringList databases{QStringLiteral("master")};
    Collation collation = cyrillicCollation();
    QList<Rule> rules;
    QList<TdsRequest> requests;
    bool silent = false;              // accept connections but never answer, for login time-out tests
    int loginDelayMs = 0;             // how long a login waits for its answer (a slow server)
    bool caseSensitiveCatalog = true; // catalog names in another case fail (CatalogCaseCheck)
    int attentions = 0;
    int connections = 0;
    TdsEncryption encryption = TdsEncryption::NotSupported;
    bool answerEncryptOffToOn = false;
    QString routeServer; // answer logins with a route there, when set
    quint16 routePort = 0;
    QList<TlsIdentity> certificates; // connection n presents certificates[n], the last one from there on
    QList<TdsConnectionRecord> connectionRecords;
    int stopFd = -1; // an eventfd that turns readable when the server shuts down

    // The reply of the first rule whose pattern matches the request's SQL.
    std::optional<TdsReply> findReply(const TdsRequest &request) const;
    void record(const TdsRequest &request);
    // Adds a record for a new connection and returns its index.
    int addConnection();
    // The certificate the connection of that index presents.
    TlsIdentity certificateFor(int connection) const;
    // The name as listed (case-insensitively found), or empty when the database is unknown. The system
    // databases are known on every server.
    QString knownDatabase(const QString &name) const;
    // Whether the credentials are those of an accepted login (its name without regard to case).
    bool acceptsLogin(const QString &user, const QString &password) const;
    // The password of the accepted login of that name; empty when there is none.
    QString passwordOf(const QString &user) const;
    // The denied object, as denySelect named it, that object (database, schema, name) is for the
    // login; empty when the login may read it. Names compare without regard to case.
    QStringList deniedSelect(const QString &login, const QStringList &object) const;
};

} // namespace testsupport::tds
