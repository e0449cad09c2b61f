#include "toolbars/SystemIconSpec.h"

namespace toolbars {

namespace {

const QLatin1String prefix("system:");

bool isDecimal(const QString &text)
{
    qsizetype i = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool IsSystemIconSpec(const QString &text)
{
    return text.trimmed().startsWith(prefix, Qt::CaseInsensitive);
}

QString MakeSystemIconSpec(const QString &library, int index)
{
    return prefix + library + QLatin1Char(',') + QString::number(index);
}

SystemIconSpec ParseSystemIconSpec(const QString &text)
{
    SystemIconSpec spec;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(prefix, Qt::CaseInsensitive))
        return spec;
    const QString rest = trimmed.mid(prefix.size());
    const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return spec;
    const QString library = rest.left(comma).trimmed();
    const QString indexText = rest.mid(comma + 1).trimmed();
    if (library.isEmpty() || indexText.isEmpty())
        return spec;
    bool ok = false;
    // Only decimal digits with an optional sign: toInt alone would also take blanks inside.
    const int index = isDecimal(indexText) ? indexText.toInt(&ok, 10) : -1;
    spec.library = library;
    spec.index = ok ? index : -1;
    spec.valid = spec.index >= 0;
    return spec;
}

} // namespace toolbars
