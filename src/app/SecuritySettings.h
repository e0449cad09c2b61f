#pragma once

#include "db/TlsOptions.h"

#include <QString>

namespace app {

// The settings of encrypted connections in the main settings file (Morvex.ini):
//   [Security] Encryption=optional   TLS only where the server offers it, its certificate
//                                    unchecked: for servers that cannot do TLS (SQL Server 2005 and
//                                    older). Missing or anything else: TLS required and verified.
//   [Security] Encryption=strict     TDS 8.0 for every server: TLS before anything else, as SQL
//                                    Server 2022 and Azure SQL offer; required and verified.
//   [Security] CAFile=<path>         a PEM file of the certificate authorities to trust instead of
//                                    the system's (a company CA); a relative path lies beside the
//                                    executable.
//   [TrustedCertificates] <server>=<SHA-256 fingerprint>
//                                    a certificate the user chose to trust for the server, named as
//                                    typed in the login dialog, although it cannot be verified.

// The options to connect to the server with. Read afresh at every call.
db::TlsOptions ReadTlsOptions(const QString &server);

// Trusts the certificate of that fingerprint for the server, replacing one trusted before. Throws
// SettingsError when the settings file cannot be written.
void TrustCertificate(const QString &server, const QString &fingerprint);

} // namespace app
