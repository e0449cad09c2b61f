// Language files are edited by hand and shipped by translators: any bytes must load.
#include "app/Translation.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const app::TranslationDictionary entries = app::ParseLanguageText(app::DecodeTextFile(bytes));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty())
            __builtin_trap();
    }
    return 0;
}
