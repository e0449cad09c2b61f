#pragma once

#include <QString>
#include <QStringView>

namespace db {

// Text that the server built with FOR XML PATH(''): "&", "<", ">" and control characters come as
// XML escapes ("&amp;", "&#x0D;"), which are undone here. A carriage return becomes
// carriageReturn (a script shown in an editor wants "\r\n"). An escape that does not name a
// character, or that a cut of the text broke off at its end, stays as it is.
QString UnescapeForXmlPath(const QString &text, QStringView carriageReturn = u"\r");

} // namespace db
