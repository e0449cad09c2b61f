#include "app/LanguageNames.h"

#include <QFileInfo>

namespace app {

QString LanguageDisplayName(const QString &fileName)
{
    QString code = fileName;
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        code.truncate(dot);
    if (code.left(5).compare(QLatin1String("lang_"), Qt::CaseInsensitive) == 0)
        code.remove(0, 5);

    static const struct {
        const char *code;
        const char16_t *caption;
    } names[] = {
        {"ru", u"Русский"}, {"en", u"English"},   {"de", u"Deutsch"},   {"it", u"Italiano"}, // untranslated: own names
        {"fr", u"Français"}, {"es", u"Español"}, {"pt", u"Português"}, {"he", u"עברית"},
    };
    for (const auto &name : names) {
        if (code.compare(QLatin1String(name.code), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(name.caption);
    }
    return code;
}

} // namespace app
