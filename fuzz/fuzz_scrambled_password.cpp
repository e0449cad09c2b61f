// A stored password is outside input: any text either unscrambles or fails with a message.
#include "app/PasswordScrambler.h"
#include "app/SettingsError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        app::UnscramblePassword(text, QStringLiteral("0123456789abcdef"));
    } catch (const app::SettingsError &) {
    }
    return 0;
}
