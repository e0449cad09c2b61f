#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport::tds {

struct RpcParameter
{
    QString name;
    bool output = false;
    QString typeName; // as the value's type information reads: "int", "nvarchar(4000)", "nvarchar(max)"...
    QVariant value;   // invalid for NULL
};

struct RpcCall
{
    QString procedure;   // the name, also for calls by well-known id ("sp_executesql")
    int procedureId = 0; // 0 when called by name
    QList<RpcParameter> parameters;
};

// Skips the ALL_HEADERS block that starts every batch, RPC and transaction request of TDS 7.2+.
qsizetype skipAllHeaders(const QByteArray &body);
// The SQL text of a batch request.
QString parseSqlBatch(const QByteArray &body);
// The calls of an RPC request (several when the client batches them).
QList<RpcCall> parseRpcRequest(const QByteArray &body);
// Splits "@P1 int,@P2 decimal(18,2)" into (name, type) pairs, respecting parentheses.
QList<QPair<QString, QString>> parseParameterDeclarations(const QString &declarations);

} // namespace testsupport::tds
