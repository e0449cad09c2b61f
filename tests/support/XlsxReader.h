#pragma once

#include <QMap>
#include <QString>

namespace testsupport {

// One cell of a sheet as stored: its type ("inlineStr", "s", "n", "b", "str"; empty means a
// number), its value (strings decoded, including the _xHHHH_ escapes of control characters) and
// its style index.
struct XlsxCell
{
    QString type;
    QString value;
    int style = 0;
};

// The first sheet of an .xlsx workbook, read back for checks: its name, its cells by reference
// ("B1"), the widths of its columns by number (1 = A) and the number formats of the styles.
struct XlsxSheet
{
    QString error; // empty when the workbook was read
    QString name;
    QMap<QString, XlsxCell> cells;
    QMap<int, double> widths;
    QMap<int, QString> styleFormats; // style index -> format code ("dd.mm.yyyy"); absent: General
    int rowCount = 0;                // rows that hold at least one cell
};

XlsxSheet ReadXlsxSheet(const QString &path);

} // namespace testsupport
