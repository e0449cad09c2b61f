#pragma once

#include "support/TdsReply.h"
#include "support/TdsTokenWriter.h"
#include "support/TestCertificates.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <optional>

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
    QStringList databases{QStringLiteral("master")};
    Collation collation = cyrillicCollation();
    QList<Rule> rules;
    QList<TdsRequest> requests;
    bool silent = false; // accept connections but never answer, for login time-out tests
    bool caseSensitiveCatalog = true; // catalog names in another case fail (CatalogCaseCheck)
    int attentions = 0;
    int connections = 0;
    TdsEncryption encryption = TdsEncryption::NotSupported;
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
    // The name as listed (case-insensitively found), or empty when the database is unknown.
    QString knownDatabase(const QString &name) const;
};

} // namespace testsupport::tds
