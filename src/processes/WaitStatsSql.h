#pragma once

#include <QString>
#include <QStringList>

namespace processes {

// Wait types of the server's idle background tasks: they wait by design, so they are left out of
// the wait report.
QStringList IdleWaitTypes();

// The wait report: the wait types (idle ones left out) that together make up 95 % of the waiting
// since the server started or the statistics were reset, largest first, with their help address
// (helpBase + wait type). Column titles are the translated captions.
QStringList WaitStatsQuery(const QString &helpBase);

// Clears the wait statistics of the whole server.
QStringList ResetWaitStatsStatement();

// Read and write latency of every database file read and written since the server started. The
// batch switches to master; the caller switches back.
QStringList IoLatencyQuery();

// The help address base of the wait report: [Settings] WaitHelpBaseAddress of the settings file;
// the default page when the key is absent; empty (bare wait type names) when it is empty.
QString WaitHelpBaseAddress();

} // namespace processes
