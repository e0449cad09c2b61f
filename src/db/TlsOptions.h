#pragma once

#include <QString>

namespace db {

// The program's settings for encrypted connections, handed to a Connection before it opens.
struct TlsOptions
{
    // TLS only when the server offers it and its certificate unchecked, as for servers that cannot
    // do TLS at all (SQL Server 2005 and older).
    bool encryptionOptional = false;
    // TDS 8.0 for every server: TLS before anything else, as SQL Server 2022 and Azure SQL offer.
    bool strictEncryption = false;
    // A PEM file of the certificate authorities to trust instead of the system's (a company CA).
    QString caFile;
    // SHA-256 fingerprint of a certificate the user chose to trust for this server although it
    // cannot be verified (most on-premises servers have a self-signed one).
    QString trustedFingerprint;
};

// How a connection is protected.
enum class EncryptionMode {
    // TLS when the server offers it (for the login alone where the server encrypts no more),
    // certificate unchecked.
    Requested,
    // TLS for the whole session or no connection, certificate unchecked ("Trust Server Certificate").
    RequiredUnverified,
    // TLS for the whole session or no connection, the certificate verified (or the one the user
    // trusts).
    RequiredVerified,
};

} // namespace db
