// What a server (or anything answering on its port) sends before the login is outside input: the
// PRELOGIN answer and the SQL Server Browser's answer either yield a value or nothing.
#include "db/SqlBrowser.h"
#include "db/TdsPrelogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    db::prelogin::encryptionOf(bytes);
    db::instancePortFromResponse(bytes, QStringLiteral("SQL2019"));
    return 0;
}
