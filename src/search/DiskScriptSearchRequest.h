#pragma once

#include <QDateTime>
#include <QString>

namespace search {

// The search text of the main window turned into what the script search looks for: upper case
// by the locale's rules; when it begins with "%", its first and last characters are removed (the
// wildcards that the object searches put around it). "" and "%" give an empty needle, which
// finds nothing.
QString DiskSearchNeedle(const QString &searchText);

// What one script search looks for, read from the search panel when the search starts.
struct DiskScriptSearchRequest
{
    QString needle; // DiskSearchNeedle of the search text
    int scope = 0;  // 0 everywhere, 1 names only, 2 contents only, 3 (tables) as 0
    QDateTime from; // last-write time from this moment on...
    QDateTime to;   // ...to before this moment plus one day

    bool testsNames() const { return scope != 2; }
    bool testsContents() const { return scope != 1; }
    bool isHit(bool nameMatches, bool contentMatches) const
    {
        return (contentMatches && testsContents()) || (nameMatches && testsNames());
    }
};

} // namespace search
