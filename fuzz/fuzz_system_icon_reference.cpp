// A user tool's Icon value comes from a hand-editable settings file. Any text must parse without
// fault, a valid reference must have a library and an index of 0 or more, and a reference made
// from its parts must parse back to them. Each input is also tried behind the prefix, so that the fuzzer
// reaches the library and index rules at once.
#include "toolbars/IconContexts.h"
#include "toolbars/SystemIconSpec.h"

namespace {

void check(const QString &text)
{
    const toolbars::SystemIconSpec spec = toolbars::ParseSystemIconSpec(text);
    if (spec.valid != (spec.index >= 0))
        __builtin_trap();
    if (!spec.valid)
        return;
    if (spec.library.isEmpty() || !toolbars::IsSystemIconSpec(text))
        __builtin_trap();
    const toolbars::SystemIconSpec again =
        toolbars::ParseSystemIconSpec(toolbars::MakeSystemIconSpec(spec.library, spec.index));
    if (!again.valid || again.library != spec.library || again.index != spec.index)
        __builtin_trap();
    toolbars::ResolveIconLibraryPath(spec.library);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(text);
    check(QStringLiteral("system:") + text);
    return 0;
}
