#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace db {
class ResultSet;
}

namespace tools {

// The export could not be written; the message says why, the target file is untouched.
class WorkbookError : public std::runtime_error
{
public:
    explicit WorkbookError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One column of the sheet: its title and the field of the rows it takes (-1: none, empty cells);
// a width in character units, 0 for the default.
struct WorkbookColumn
{
    QString title;
    int field = -1;
    double width = 0;
};

// Rows a sheet can hold below its title row.
inline constexpr qint64 maxWorkbookRows = 1048575;
// Characters a cell can hold; longer texts are cut.
inline constexpr qsizetype maxCellText = 32767;

// A name the workbook format accepts for a sheet: each of []:*?/\ becomes "_", as does an
// apostrophe at either end, and each control character (line feed, tab …) a blank; cut to 31
// characters; `fallback` when nothing is left.
QString ValidSheetName(const QString &name, const QString &fallback);

// Writes rows into a new workbook at `path` (.xlsx) with one sheet: column A empty, the titles in
// row 1 from column B on, then one row per record in the rows' current order. NULL leaves the
// cell empty; numbers and date-times become number and date cells (a number of more than 15
// digits, which a cell cannot hold exactly, and a date before 1900 stay text); everything else is
// a text cell as the grid shows it. The workbook is written beside the target under a temporary
// name and renamed over it only when complete. Returns how many texts were cut to maxCellText.
// Throws WorkbookError (too many rows, a failure of the writer or the file system).
int WriteWorkbook(const QString &path, const QString &sheetName, const QList<WorkbookColumn> &columns,
                  const db::ResultSet &rows);

} // namespace tools
