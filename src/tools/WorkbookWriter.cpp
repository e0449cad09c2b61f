#include "tools/WorkbookWriter.h"

#include "app/Translation.h"
#include "db/ResultColumn.h"
#include "db/ResultSet.h"
#include "db/ResultSetModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace tools {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &step, lxw_error error)
{
    throw WorkbookError(app::Translate(u"Не удалось записать книгу Excel"_s) + u": "_s + step + u": "_s +
                        QString::fromUtf8(lxw_strerror(error)));
}

void check(lxw_error error, const char *step)
{
    if (error != LXW_NO_ERROR)
        fail(QString::fromLatin1(step), error);
}

// Significant digits of a decimal's text ("-0012.3400" has 4): a double keeps 15 exactly. The
// zeros that end a fraction are the column's scale, not the value's: decimal(28,10) writes ten
// places and money four, and they change nothing a cell holds.
int significantDigits(QStringView text)
{
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    int digits = 0;
    bool leading = true;
    for (QChar c : text) {
        if (!c.isDigit())
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// How the values of a column go into cells.
enum class CellKind { Text, Integer, Double, Decimal, DateTime };

CellKind cellKind(const db::ResultColumn &column)
{
    switch (column.valueType) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return CellKind::Integer;
    case QMetaType::Double:
        return CellKind::Double;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return CellKind::DateTime;
    default:
        return column.isNumber() ? CellKind::Decimal : CellKind::Text;
    }
}

// Whether a cell kind can be read straight from a column's store, without a QVariant.
bool readsStore(CellKind cell, db::ColumnStore::Kind stored)
{
    using Kind = db::ColumnStore::Kind;
    switch (cell) {
    case CellKind::Text:
        return stored == Kind::Text;
    case CellKind::Integer:
        return stored == Kind::Int32 || stored == Kind::Int64;
    case CellKind::Double:
        return stored == Kind::Double;
    case CellKind::Decimal:
        return stored == Kind::Decimal || stored == Kind::Text;
    case CellKind::DateTime:
        return stored == Kind::DateTime || stored == Kind::Date;
    }
    return false;
}

struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

// Writes cells row by row. Values are read from the result's column stores where their kind
// allows, and texts are encoded into one reused buffer: an export of a large result spends its
// time in the workbook library, not in building a QVariant and a QByteArray per cell.
class Writer
{
public:
    Writer(lxw_workbook *workbook, lxw_worksheet *sheet)
        : m_sheet(sheet), m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
    {
        m_dateTimeFormat = workbook_add_format(workbook);
        m_dateFormat = workbook_add_format(workbook);
        if (!m_dateTimeFormat || !m_dateFormat)
            fail(u"format"_s, LXW_ERROR_MEMORY_MALLOC_FAILED);
        format_set_num_format(m_dateTimeFormat, "dd.mm.yyyy hh:mm:ss");
        format_set_num_format(m_dateFormat, "dd.mm.yyyy");
    }

    int cutTexts() const { return m_cut; }

    void text(lxw_row_t row, lxw_col_t col, QStringView value)
    {
        // The format stores characters XML cannot hold as _xHHHH_, which the writer does for
        // control characters; a text that holds such a sequence itself keeps it by escaping its
        // underscore. The writer counts the escaped text against the cell's limit, so the cut
        // comes after the escaping, and never inside an escape: a half escape would show as text.
        if (value.contains(QStringView(u"_x"))) {
            // Every underscore that starts such a sequence, also one that ends the previous:
            // "_x0041_x0042_" holds two.
            static const QRegularExpression escapeLike(u"_(?=x[0-9A-Fa-f]{4}_)"_s);
            static const QString underscore = u"_x005F_"_s;
            const QString source = value.toString();
            QString escaped;
            qsizetype copied = 0;
            qsizetype straddling = -1; // the start of an escape that the cell's limit would split
            for (auto it = escapeLike.globalMatch(source); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                escaped += QStringView(source).mid(copied, match.capturedStart() - copied);
                if (escaped.size() < maxCellText && maxCellText < escaped.size() + underscore.size())
                    straddling = escaped.size();
                escaped += underscore;
                copied = match.capturedStart() + 1;
            }
            escaped += QStringView(source).mid(copied);
            return write(row, col,
                         cut(QStringView(escaped),
                             straddling >= 0 ? straddling : std::min(escaped.size(), maxCellText)));
        }
        write(row, col, cut(value, std::min(value.size(), maxCellText)));
    }

    // A non-NULL value of the stored row.
    void value(lxw_row_t row, lxw_col_t col, CellKind kind, const db::ColumnStore &store, int storedRow)
    {
        if (!readsStore(kind, store.kind()))
            return variant(row, col, kind, store.value(storedRow));
        switch (kind) {
        case CellKind::Integer:
            return integer(row, col, store.integer(storedRow));
        case CellKind::Double:
            check(worksheet_write_number(m_sheet, row, col, store.real(storedRow), nullptr), "number");
            return;
        case CellKind::Decimal:
            return decimal(row, col, store.text(storedRow));
        case CellKind::DateTime: {
            const qint64 julianMsecs = store.julianMsecs(storedRow);
            const QDate date = QDate::fromJulianDay(julianMsecs / msecsPerDay);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(julianMsecs % msecsPerDay));
            if (date.year() < 1900)
                return text(row, col, db::ResultSetModel::displayText(store.value(storedRow)));
            return dateTime(row, col, date, time, store.kind() == db::ColumnStore::Kind::Date);
        }
        case CellKind::Text:
            return text(row, col, store.text(storedRow));
        }
    }

private:
    static constexpr qint64 msecsPerDay = 86400000;

    // The text up to `length` characters, never half a surrogate pair; a cut is counted.
    QStringView cut(QStringView text, qsizetype length)
    {
        if (length >= text.size())
            return text;
        if (length > 0 && text[length - 1].isHighSurrogate())
            --length;
        ++m_cut;
        return text.first(length);
    }

    void write(lxw_row_t row, lxw_col_t col, QStringView value)
    {
        m_utf8.resize(m_encoder.requiredSpace(value.size()) + 1);
        char *end = m_encoder.appendToBuffer(m_utf8.data(), value);
        *end = '\0';
        check(worksheet_write_string(m_sheet, row, col, m_utf8.constData(), nullptr), "text");
    }

    void integer(lxw_row_t row, lxw_col_t col, qint64 number)
    {
        if (number > 999999999999999LL || number < -999999999999999LL)
            return text(row, col, QString::number(number));
        check(worksheet_write_number(m_sheet, row, col, double(number), nullptr), "number");
    }

    void decimal(lxw_row_t row, lxw_col_t col, QStringView exact)
    {
        bool ok = false;
        const double number = exact.toDouble(&ok);
        if (!ok || significantDigits(exact) > 15)
            return text(row, col, exact);
        check(worksheet_write_number(m_sheet, row, col, number, nullptr), "number");
    }

    void dateTime(lxw_row_t row, lxw_col_t col, QDate date, QTime time, bool dateOnly)
    {
        lxw_datetime cell{date.year(), date.month(),  date.day(),
                          time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
        dateOnly = dateOnly || time == QTime(0, 0);
        check(worksheet_write_datetime(m_sheet, row, col, &cell, dateOnly ? m_dateFormat : m_dateTimeFormat),
              "date");
    }

    // A value whose column is stored in another form than its cell kind expects.
    void variant(lxw_row_t row, lxw_col_t col, CellKind kind, const QVariant &value)
    {
        switch (kind) {
        case CellKind::Integer:
            return integer(row, col, value.toLongLong());
        case CellKind::Double:
            check(worksheet_write_number(m_sheet, row, col, value.toDouble(), nullptr), "number");
            return;
        case CellKind::Decimal:
            return decimal(row, col, value.toString());
        case CellKind::DateTime: {
            const QDateTime at =
                value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
            if (!at.isValid() || at.date().year() < 1900)
                return text(row, col, db::ResultSetModel::displayText(value));
            return dateTime(row, col, at.date(), at.time(), value.typeId() == QMetaType::QDate);
        }
        case CellKind::Text:
            return text(row, col, db::ResultSetModel::displayText(value));
        }
    }

    lxw_worksheet *m_sheet;
    lxw_format *m_dateTimeFormat = nullptr;
    lxw_format *m_dateFormat = nullptr;
    QStringEncoder m_encoder;
    QByteArray m_utf8;
    int m_cut = 0;
};

} // namespace

QString ValidSheetName(const QString &name, const QString &fallback)
{
    QString valid = name;
    for (QChar &c : valid) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
        // A multi-line search text holds line feeds and tabs, which a sheet name must not.
        else if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    qsizetype length = std::min<qsizetype>(valid.size(), 31);
    if (length < valid.size() && valid[length - 1].isHighSurrogate())
        --length;
    valid.truncate(length);
    if (valid.startsWith(u'\''))
        valid[0] = u'_';
    if (valid.endsWith(u'\''))
        valid[valid.size() - 1] = u'_';
    return valid.isEmpty() ? fallback : valid;
}

int WriteWorkbook(const QString &path, const QString &sheetName, const QList<WorkbookColumn> &columns,
                  const db::ResultSet &rows)
{
    if (rows.rowCount() > maxWorkbookRows)
        throw WorkbookError(app::Translate(u"Строк больше, чем вмещает лист Excel:"_s) + u' ' +
                            QString::number(rows.rowCount()));

    // Beside the target, so that the rename stays on one file system; the target is replaced only
    // by a complete workbook.
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!temporary.open())
        throw WorkbookError(app::Translate(u"Не удалось создать файл"_s) + u' ' + temporary.fileTemplate() +
                            u": "_s + temporary.errorString());
    temporary.close();
    const QByteArray temporaryPath = QFile::encodeName(temporary.fileName());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    options.tmpdir = const_cast<char *>(folder.constData());
    lxw_workbook *workbook = workbook_new_opt(temporaryPath.constData(), &options);
    if (!workbook)
        fail(u"workbook"_s, LXW_ERROR_MEMORY_MALLOC_FAILED);
    std::unique_ptr<lxw_workbook, WorkbookCloser> open(workbook);

    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    if (!sheet)
        fail(u"sheet"_s, workbook_validate_sheet_name(workbook, sheetName.toUtf8().constData()));
    Writer writer(workbook, sheet);

    std::vector<CellKind> kinds;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const WorkbookColumn &column = columns[c];
        const auto col = lxw_col_t(c + 1);
        if (column.width > 0)
            check(worksheet_set_column(sheet, col, col, column.width, nullptr), "width");
        kinds.push_back(column.field >= 0 && column.field < rows.columnCount()
                            ? cellKind(rows.column(column.field))
                            : CellKind::Text);
    }
    // constant_memory: strictly row by row
    for (qsizetype c = 0; c < columns.size(); ++c)
        writer.text(0, lxw_col_t(c + 1), columns[c].title);
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const int field = columns[c].field;
            if (field < 0 || field >= rows.columnCount() || rows.isNull(r, field))
                continue;
            writer.value(lxw_row_t(r + 1), lxw_col_t(c + 1), kinds[size_t(c)], rows.store(field),
                         rows.storedRow(r));
        }
    }

    const lxw_error closed = workbook_close(open.release());
    if (closed != LXW_NO_ERROR)
        fail(u"close"_s, closed);
    // A temporary file is private; the workbook gets the mode of the one it replaces, or the
    // usual one of a document.
    QFile::setPermissions(temporary.fileName(),
                          target.exists()
                              ? QFile::permissions(target.absoluteFilePath())
                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(temporaryPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw WorkbookError(app::Translate(u"Не удалось записать файл"_s) + u' ' + path);
    temporary.setAutoRemove(false);
    return writer.cutTexts();
}

} // namespace tools
