#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace processes {

// The server's process list: sp_who2 read into a temporary table, so that the table view gets one
// typed result set (its columns as sp_who2 names them), newest status first.
QStringList ProcessListQuery();
// Widths of the process list's columns in pixels, by column index; the others keep the default.
QList<std::pair<int, int>> ProcessListWidths();

// The session id of a process row: a positive int, or a text of digits only (sp_who2 hands its
// columns over as text). Anything else, NULL included, is no session.
std::optional<int> ProcessSpid(const QVariant &value);
// KILL takes no parameter: only a number made by QString::number reaches the text.
QString KillStatement(int spid);

} // namespace processes
