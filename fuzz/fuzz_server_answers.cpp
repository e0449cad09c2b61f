// What a server (or anything answering on its port) sends before and during the login is outside
// input, and so is what reaches the channel's loopback listener: the PRELOGIN answer, the SQL
// Server Browser's answer and the answer to a login either yield a value or nothing, and a LOGIN7
// is rewritten or refused, never read past its end.
#include "db/SqlBrowser.h"
#include "db/TdsLogin7.h"
#include "db/TdsLoginAnswer.h"
#include "db/TdsPrelogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    db::prelogin::encryptionOf(bytes);
    db::prelogin::withEncryption(bytes, db::prelogin::EncryptNotSupported);
    db::instancePortFromResponse(bytes, QStringLiteral("SQL2019"));
    db::readLoginAnswer(bytes);
    if (const auto named = db::login7::withServerName(bytes, QStringLiteral("sql-prod.example.com")))
        db::login7::serverName(*named);
    return 0;
}
