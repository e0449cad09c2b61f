#pragma once

#include <QHash>
#include <QString>

#include <initializer_list>

namespace search {

// What the search panel asks of a search through linked servers.
struct LinkedSearchRequest
{
    QString pattern; // the LIKE pattern as the panel made it (WrapInWildcards)
    QString mask;    // the table mask, a LIKE pattern ("%" when empty); table contents only
    int scope = 0;   // 0 names and contents, 1 names, 2 contents, 3 table contents
    bool allKinds = true;
    QHash<QString, bool> kinds; // by KindFlags parameter; missing = unchecked

    bool any(std::initializer_list<const char16_t *> kindNames) const
    {
        if (allKinds)
            return true;
        for (const char16_t *name : kindNames) {
            if (kinds.value(QString::fromUtf16(name)))
                return true;
        }
        return false;
    }
};

// Panel 0 of the status line after a linked-server search: the number of rows, or that nothing
// was found (the table-contents form quotes the text directly after the words).
QString LinkedFoundStatusText(int rowCount);
QString LinkedNotFoundStatusText(const QString &searchText, bool tableContents);

} // namespace search
