#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

namespace db {

struct CertificateProbeResult
{
    bool encryptionSupported = false; // false: the server answered PRELOGIN with ENCRYPT_NOT_SUP
    QList<QByteArray> chain;          // DER, the server's own certificate first
};

// Asks a SQL Server for its certificate the way a login begins — PRELOGIN asking for encryption,
// then the TLS handshake carried in PRELOGIN packets — and leaves right after the handshake, before
// anything of a login is sent. Nothing is verified here (see checkServerCertificate). Throws
// SocketFailure when the server cannot be reached, does not answer before the deadline, or breaks
// the exchange off.
CertificateProbeResult probeServerCertificate(const QString &host, int port, const QString &instance,
                                              QDeadlineTimer deadline);

} // namespace db
