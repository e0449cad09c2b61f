#pragma once

#include "support/TdsReply.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

namespace tds {
struct TdsServerState;
}

// The error SQL Server gives a statement when its database has a case-sensitive or binary
// collation: 208 "Invalid object name", 207 "Invalid column name", 2812 "Could not find stored
// procedure".
struct CatalogFault
{
    int number = 0;
    QString message;
};

// Finds catalog names (system and compatibility views, INFORMATION_SCHEMA views, dynamic
// management views, msdb's tables, system procedures) written in another case than SQL Server
// defines them. Such text runs on a case-insensitive server and fails on a case-sensitive one.
//
// Object names count wherever they stand; a column counts when it is qualified by the alias (or
// exposed name) of a catalog object of the same request, or, unqualified, when the request reads
// an INFORMATION_SCHEMA view, whose upper-case names no alias of the program's own looks like.
// A column that exactly matches a column of any catalog object of the request passes: without a
// binder a name cannot always be told apart from the request's own aliases, and a false alarm
// would fail a correct request. Database names follow the server collation and are not checked.
class CatalogCaseCheck
{
public:
    // The text of catalog-names.txt: "[database.]schema.name: column ..." lines, with the kinds
    // "procedure" and "compatibility" written before a name, "+schema.name" taking that object's
    // columns, and "#" comments.
    explicit CatalogCaseCheck(const QString &catalogText);

    // The catalog of the support library's catalog-names.txt.
    static const CatalogCaseCheck &standard();

    // The first fault of a batch or statement; currentDatabase lets msdb's tables be named
    // without their database.
    std::optional<CatalogFault> check(const QString &sql, const QString &currentDatabase = {}) const;
    // A procedure called by name (an RPC request).
    std::optional<CatalogFault> checkProcedureCall(const QString &name,
                                                   const QString &currentDatabase = {}) const;

    // The error reply for a request the scripted server is about to answer, unless the server's
    // catalog is case-insensitive (ScriptedTdsServer::setCaseSensitiveCatalog).
    static std::optional<TdsReply> faultReply(const tds::TdsServerState &state, const TdsRequest &request);

    struct Object
    {
        QString database; // "msdb" for msdb's own tables and procedures, else empty
        QString schema;
        QString name;
        QStringList columns;
        bool procedure = false;
        bool compatibility = false; // sys.sysobjects and its kind: also reached bare and as dbo.
    };
    // A part of a dotted name as written, without its brackets.
    struct Part
    {
        QString text;
        bool present = true; // false for the schema left out of "db..name"
    };

private:
    struct Match
    {
        const Object *object = nullptr;
        bool exact = false;
    };

    Match resolve(const QList<Part> &parts, const QString &currentDatabase) const;
    std::optional<CatalogFault> checkText(const QString &sql, const QString &currentDatabase,
                                          int depth) const;

    QList<Object> m_objects;
    QHash<QString, QList<int>> m_byName; // lower-case name -> indexes into m_objects
};

} // namespace testsupport
