#include "app/SecuritySettings.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"

#include <QDir>

namespace app {

namespace {

const QString kSecurity = QStringLiteral("Security");
const QString kTrustedCertificates = QStringLiteral("TrustedCertificates");

} // namespace

db::TlsOptions ReadTlsOptions(const QString &server)
{
    const IniFile ini(AppPaths::settingsFilePath());
    db::TlsOptions options;
    const QString encryption = ini.readString(kSecurity, QStringLiteral("Encryption")).trimmed();
    options.encryptionOptional = encryption.compare(QLatin1String("optional"), Qt::CaseInsensitive) == 0;
    options.strictEncryption = encryption.compare(QLatin1String("strict"), Qt::CaseInsensitive) == 0;
    const QString caFile = ini.readString(kSecurity, QStringLiteral("CAFile"));
    if (!caFile.isEmpty())
        options.caFile = QDir::isAbsolutePath(caFile) ? caFile : AppPaths::besideExecutable(caFile);
    if (!server.trimmed().isEmpty())
        options.trustedFingerprint = ini.readString(kTrustedCertificates, server.trimmed());
    return options;
}

void TrustCertificate(const QString &server, const QString &fingerprint)
{
    IniFile(AppPaths::settingsFilePath()).writeString(kTrustedCertificates, server.trimmed(), fingerprint);
}

} // namespace app
