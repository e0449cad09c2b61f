#pragma once

#include <QString>

namespace toolbars {

// A system icon reference names an icon of the desktop's icon theme: "system:" + library + "," +
// index, the library being a context of the theme ("actions", "places", …) and the index the
// icon's position in that context's list of standard names (see IconContexts).
struct SystemIconSpec
{
    bool valid = false;
    QString library;
    int index = -1;
};

// The text without surrounding blanks starts with "system:", in any case.
bool IsSystemIconSpec(const QString &text);
QString MakeSystemIconSpec(const QString &library, int index);
// Blanks around the whole text, the library and the index are ignored; the text is split at its
// last comma, so a library holding a comma keeps it. Valid with a non-empty library and an index
// of 0 or more written in decimal.
SystemIconSpec ParseSystemIconSpec(const QString &text);

} // namespace toolbars
