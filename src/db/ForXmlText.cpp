#include "db/ForXmlText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace db {

QString UnescapeForXmlPath(const QString &text, QStringView carriageReturn)
{
    static const QRegularExpression escape(u"&(?:#[xX]([0-9A-Fa-f]{1,6})|#([0-9]{1,7})|(lt|gt|amp|quot|apos));"_s);
    if (!text.contains(u'&'))
        return text;
    QString plain;
    plain.reserve(text.size());
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        plain += QStringView(text).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        char32_t code = 0;
        if (match.hasCaptured(1))
            code = match.captured(1).toUInt(nullptr, 16);
        else if (match.hasCaptured(2))
            code = match.captured(2).toUInt();
        if (match.hasCaptured(3)) {
            const QString name = match.captured(3);
            plain += name == u"lt"_s     ? u"<"_s
                     : name == u"gt"_s   ? u">"_s
                     : name == u"amp"_s  ? u"&"_s
                     : name == u"quot"_s ? u"\""_s
                                         : u"'"_s;
        } else if (code == 13) {
            plain += carriageReturn;
        } else if (code != 0 && code <= 0x10FFFF) {
            plain += QString::fromUcs4(&code, 1);
        } else {
            plain += match.captured(); // not a character: kept as written
        }
    }
    plain += QStringView(text).mid(from);
    return plain;
}

} // namespace db
