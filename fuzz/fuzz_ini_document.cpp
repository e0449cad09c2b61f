// Settings files may have been written by other programs or by hand. Any bytes must parse, and a
// write must keep every other line: setting a key and reading it back gives the value.
#include "app/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    app::IniDocument document = app::IniDocument::parse(bytes);
    document.setValue(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("fuzz"));
    const app::IniDocument again = app::IniDocument::parse(document.serialize());
    if (again.value(QStringLiteral("server"), QStringLiteral("LOGIN")).value_or(QString()) != QStringLiteral("fuzz"))
        __builtin_trap();
    return 0;
}
