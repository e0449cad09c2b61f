#include "support/XlsxReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <memory>
#include <zip.h>

namespace testsupport {

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

QByteArray entry(zip_t *archive, const char *name)
{
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0)
        return {};
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return {};
    QByteArray bytes;
    char chunk[65536];
    for (zip_int64_t read; (read = zip_fread(file, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, qsizetype(read));
    zip_fclose(file);
    return bytes;
}

// Excel writes a character XML cannot hold as _xHHHH_ (and a literal "_x" as _x005F_x).
QString unescapeCell(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("si"))
            current.clear();
        else if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("t"))
            current += reader.readElementText();
        else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("si"))
            strings << unescapeCell(current);
    }
    return strings;
}

} // namespace

XlsxSheet ReadXlsxSheet(const QString &path)
{
    XlsxSheet sheet;
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive) {
        sheet.error = QStringLiteral("not a ZIP archive: ") + path;
        return sheet;
    }

    QXmlStreamReader workbook(entry(archive.get(), "xl/workbook.xml"));
    while (!workbook.atEnd()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement &&
            workbook.name() == QLatin1String("sheet")) {
            sheet.name = workbook.attributes().value(QLatin1String("name")).toString();
            break;
        }
    }

    // styles: cellXfs in order, each with its numFmtId; custom formats by id
    QMap<int, QString> formats;
    QXmlStreamReader styles(entry(archive.get(), "xl/styles.xml"));
    bool inCellXfs = false;
    int xf = 0;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = styles.attributes();
            if (styles.name() == QLatin1String("numFmt"))
                formats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                               attributes.value(QLatin1String("formatCode")).toString());
            else if (styles.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && styles.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                if (id != 0)
                    sheet.styleFormats.insert(xf, formats.value(id, QString::number(id)));
                ++xf;
            }
        } else if (token == QXmlStreamReader::EndElement && styles.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }

    const QStringList strings = sharedStrings(entry(archive.get(), "xl/sharedStrings.xml"));
    const QByteArray sheetXml = entry(archive.get(), "xl/worksheets/sheet1.xml");
    if (sheetXml.isEmpty()) {
        sheet.error = QStringLiteral("no first sheet");
        return sheet;
    }
    QXmlStreamReader reader(sheetXml);
    QString reference;
    XlsxCell cell;
    QSet<QString> rows;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = reader.attributes();
            if (reader.name() == QLatin1String("col")) {
                const int min = attributes.value(QLatin1String("min")).toInt();
                const int max = attributes.value(QLatin1String("max")).toInt();
                for (int c = min; c <= max; ++c)
                    sheet.widths.insert(c, attributes.value(QLatin1String("width")).toDouble());
            } else if (reader.name() == QLatin1String("c")) {
                reference = attributes.value(QLatin1String("r")).toString();
                cell = XlsxCell{attributes.value(QLatin1String("t")).toString(), QString(),
                                attributes.value(QLatin1String("s")).toInt()};
            } else if (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")) {
                cell.value += reader.readElementText();
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("c")) {
            if (cell.type == QLatin1String("s"))
                cell.value = strings.value(cell.value.toInt());
            else if (cell.type == QLatin1String("inlineStr"))
                cell.value = unescapeCell(cell.value);
            sheet.cells.insert(reference, cell);
            rows.insert(reference.mid(reference.indexOf(QRegularExpression(QStringLiteral("[0-9]")))));
        }
    }
    if (reader.hasError())
        sheet.error = QStringLiteral("sheet XML: ") + reader.errorString();
    sheet.rowCount = int(rows.size());
    return sheet;
}

} // namespace testsupport
