#include "cli/ResultFormats.h"

namespace cli {

using namespace Qt::StringLiterals;

namespace {

// A table on a terminal shows at most this many characters of a value.
constexpr qsizetype kTableCellWidth = 60;

QString csvValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// The backslash escapes that TSV and JSON share: \\, \t, \n and \r. JSON also escapes the quote
// and writes every other control character as \uXXXX; TSV keeps them as they are.
QString backslashEscaped(const QString &value, bool json)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        case u'"':
            escaped += json ? u"\\\""_s : u"\""_s;
            break;
        default:
            if (json && c.unicode() < 0x20)
                escaped += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

QString tsvValue(const QString &value)
{
    return backslashEscaped(value, false);
}

QByteArray csv(const QList<FoundRow> &rows)
{
    QString out;
    const auto line = [&out](const QStringList &values) {
        QStringList quoted;
        for (const QString &value : values)
            quoted << csvValue(value);
        out += quoted.join(u',') + u"\r\n"_s;
    };
    line(FoundRowColumns());
    for (const FoundRow &row : rows)
        line(row.values());
    return out.toUtf8();
}

QByteArray tsv(const QList<FoundRow> &rows)
{
    QString out = FoundRowColumns().join(u'\t') + u'\n';
    for (const FoundRow &row : rows) {
        QStringList values;
        for (const QString &value : row.values())
            values << tsvValue(value);
        out += values.join(u'\t') + u'\n';
    }
    return out.toUtf8();
}

QString jsonString(const QString &value)
{
    return u'"' + backslashEscaped(value, true) + u'"';
}

// Written by hand rather than through QJsonObject, which orders keys alphabetically: the objects
// keep the columns' order.
QByteArray json(const QList<FoundRow> &rows)
{
    const QStringList columns = FoundRowColumns();
    QString out = u"["_s;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QStringList values = rows.at(row).values();
        QStringList members;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString &value = values.at(i);
            bool number = false;
            const qint64 count = columns.at(i) == u"rows"_s ? value.toLongLong(&number) : 0;
            const QString json = value.isNull() ? u"null"_s
                                 : number       ? QString::number(count)
                                                : jsonString(value);
            members << jsonString(columns.at(i)) + u": "_s + json;
        }
        out += (row ? u",\n  {"_s : u"\n  {"_s) + members.join(u", "_s) + u'}';
    }
    out += rows.isEmpty() ? u"]\n"_s : u"\n]\n"_s;
    return out.toUtf8();
}

QString tableCell(const QString &value)
{
    QString cell = value.section(u'\n', 0, 0);
    cell.replace(u'\t', u' ');
    cell.remove(u'\r');
    if (cell.size() > kTableCellWidth || cell.size() < value.size())
        cell = cell.left(kTableCellWidth - 1) + u'…';
    return cell;
}

QByteArray table(const QList<FoundRow> &rows)
{
    QList<QStringList> lines;
    lines << FoundRowColumns();
    for (const FoundRow &row : rows) {
        QStringList cells;
        for (const QString &value : row.values())
            cells << tableCell(value);
        lines << cells;
    }
    QList<qsizetype> widths(FoundRowColumns().size(), 0);
    for (const QStringList &cells : lines) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], cells.at(i).size());
    }
    QString out;
    for (const QStringList &cells : lines) {
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i)
            line += (i ? u"  "_s : QString()) + cells.at(i).leftJustified(widths[i]);
        while (line.endsWith(u' '))
            line.chop(1);
        out += line + u'\n';
    }
    return out.toUtf8();
}

} // namespace

QByteArray FormatRows(OutputFormat format, const QList<FoundRow> &rows)
{
    switch (format) {
    case OutputFormat::Csv:
        return csv(rows);
    case OutputFormat::Json:
        return json(rows);
    case OutputFormat::Table:
        return table(rows);
    case OutputFormat::Tsv:
        break;
    }
    return tsv(rows);
}

} // namespace cli
