#pragma once

#include "cli/FoundRows.h"
#include "cli/SearchArguments.h"

#include <QByteArray>

namespace cli {

// The found rows in an output format, as UTF-8 without a byte-order mark:
// - Csv: RFC 4180 — a title line, CR LF after every record, every value in double quotes with
//   inner quotes doubled, line breaks kept inside the quotes; a missing value is empty.
// - Tsv: a title line, one line per row, values separated by tabs; a backslash, tab, line feed
//   and carriage return inside a value are written \\, \t, \n and \r, so every row stays one line.
// - Json: one array of objects, the column names as keys, a missing value as null and the row
//   count as a number.
// - Table: for reading on a terminal: columns aligned on the widest value (cut to a readable
//   width, the text shown by its first line).
QByteArray FormatRows(OutputFormat format, const QList<FoundRow> &rows);

} // namespace cli
