// Workbook export of a large query result: Morvex's writer against a plain libxlsxwriter loop over
// values converted to UTF-8 beforehand (the floor for this library), and openpyxl in write-only
// mode on the same rows, all in the same run.
#include "bench_highlight_generator.h"
#include "bench_peers.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "tools/WorkbookWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>
#include <xlsxwriter.h>

using namespace testsupport;

namespace {

constexpr qint64 rowCount = 100000;
constexpr int repeats = 3;

struct Row
{
    QString name, city, amount, code, note;
    int qty = 0;
    QDateTime created;
    QDate day;
};

std::vector<Row> generateRows()
{
    QRandomGenerator random(20241216);
    const QStringList names{QStringLiteral("Иванов Пётр"), QStringLiteral("Смирнова Анна"),
                            QStringLiteral("Кузнецов Олег"), QStringLiteral("Попова Мария"),
                            QStringLiteral("Соколов Дмитрий")};
    const QStringList cities{QStringLiteral("Москва"), QStringLiteral("Санкт-Петербург"),
                             QStringLiteral("Казань"), QStringLiteral("Новосибирск"),
                             QStringLiteral("Екатеринбург")};
    std::vector<Row> rows(rowCount);
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    for (qint64 i = 0; i < rowCount; ++i) {
        Row &r = rows[size_t(i)];
        r.name = names[random.bounded(names.size())];
        r.city = cities[random.bounded(cities.size())];
        r.amount = QStringLiteral("%1.%2")
                       .arg(random.bounded(1000000))
                       .arg(random.bounded(100), 2, 10, QLatin1Char('0'));
        r.qty = int(random.bounded(1000));
        r.created = start.addSecs(random.bounded(4 * 365 * 24 * 3600));
        r.code = QStringLiteral("ЗК-%1").arg(i, 7, 10, QLatin1Char('0'));
        r.note = QStringLiteral("Заказ по договору №%1 от поставщика").arg(random.bounded(100000));
        r.day = r.created.date();
    }
    return rows;
}

// The rows as a query result, fetched from the scripted server as the grid would hold them.
db::ResultSet fetchRows(const std::vector<Row> &rows)
{
    ScriptedTdsServer server;
    server.answer(QStringLiteral("select bench"),
                  TdsReply().generatedRows({{QStringLiteral("name"), TdsType::NVarChar, 100},
                                            {QStringLiteral("city"), TdsType::NVarChar, 100},
                                            {QStringLiteral("amount"), TdsType::Decimal, 0, 12, 2},
                                            {QStringLiteral("qty"), TdsType::Int},
                                            {QStringLiteral("created"), TdsType::DateTime},
                                            {QStringLiteral("code"), TdsType::NVarChar, 20},
                                            {QStringLiteral("note"), TdsType::NVarChar, 200},
                                            {QStringLiteral("day"), TdsType::Date}},
                                           rowCount, [&rows](qint64 i) {
                                               const Row &r = rows[size_t(i)];
                                               return QVariantList{r.name,    r.city, r.amount, r.qty,
                                                                   r.created, r.code, r.note,   r.day};
                                           }));
    db::Connection connection(server.oledbConnectionString());
    db::Query query(connection);
    query.setSql({QStringLiteral("select bench")});
    return query.open();
}

struct PlainRow
{
    std::string name, city, code, note;
    double amount = 0;
    double qty = 0;
    lxw_datetime created{}, day{};
};

lxw_datetime toLxw(const QDateTime &at)
{
    return {at.date().year(), at.date().month(),  at.date().day(),
            at.time().hour(), at.time().minute(), double(at.time().second())};
}

bool writePlain(const char *path, const std::vector<PlainRow> &rows, const std::vector<std::string> &titles)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(path, &options);
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Result");
    lxw_format *dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");
    for (size_t c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c + 1), titles[c].c_str(), nullptr);
    lxw_row_t row = 1;
    for (const PlainRow &r : rows) {
        worksheet_write_string(sheet, row, 1, r.name.c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, r.city.c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, r.amount, nullptr);
        worksheet_write_number(sheet, row, 4, r.qty, nullptr);
        worksheet_write_datetime(sheet, row, 5, const_cast<lxw_datetime *>(&r.created), dateTime);
        worksheet_write_string(sheet, row, 6, r.code.c_str(), nullptr);
        worksheet_write_string(sheet, row, 7, r.note.c_str(), nullptr);
        worksheet_write_datetime(sheet, row, 8, const_cast<lxw_datetime *>(&r.day), date);
        ++row;
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!bench::RequirePythonModule(QStringLiteral("openpyxl"), "openpyxl (Debian package python3-openpyxl)"))
        return 1;
    QTemporaryDir folder;
    const std::vector<Row> rows = generateRows();
    const db::ResultSet result = fetchRows(rows);
    if (result.rowCount() != rowCount) {
        std::fprintf(stderr, "the scripted server delivered %d rows, not %lld\n", result.rowCount(),
                     static_cast<long long>(rowCount));
        return 1;
    }

    QList<tools::WorkbookColumn> columns;
    std::vector<std::string> titles;
    for (int c = 0; c < result.columnCount(); ++c) {
        columns.append({result.columnName(c), c, 0});
        titles.push_back(result.columnName(c).toStdString());
    }

    bench::Best morvex;
    const QString morvexPath = folder.filePath(QStringLiteral("morvex.xlsx"));
    for (int i = 0; i < repeats; ++i) {
        bench::Stopwatch watch;
        try {
            tools::WriteWorkbook(morvexPath, QStringLiteral("Result"), columns, result);
        } catch (const tools::WorkbookError &error) {
            std::fprintf(stderr, "Morvex's writer failed: %s\n", qPrintable(error.message()));
            return 1;
        }
        morvex.take(watch);
    }

    std::vector<PlainRow> plainRows(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        plainRows[i] = {r.name.toStdString(), r.city.toStdString(),     r.code.toStdString(),
                        r.note.toStdString(), r.amount.toDouble(),      double(r.qty),
                        toLxw(r.created),     toLxw(r.day.startOfDay())};
    }
    bench::Best plain;
    const QByteArray plainPath = QFile::encodeName(folder.filePath(QStringLiteral("plain.xlsx")));
    for (int i = 0; i < repeats; ++i) {
        bench::Stopwatch watch;
        if (!writePlain(plainPath.constData(), plainRows, titles)) {
            std::fprintf(stderr, "the plain libxlsxwriter loop failed\n");
            return 1;
        }
        plain.take(watch);
    }

    const QString data = folder.filePath(QStringLiteral("rows.tsv"));
    {
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(data));
            return 1;
        }
        for (const Row &r : rows)
            file.write(QStringList{r.name, r.city, r.amount, QString::number(r.qty),
                                   r.created.toString(Qt::ISODate), r.code, r.note,
                                   r.day.toString(Qt::ISODate)}
                           .join(QLatin1Char('\t'))
                           .toUtf8() +
                       '\n');
    }
    QProcess python;
    python.start(bench::DebianPython(),
                 {QStringLiteral(MORVEX_BENCH_SOURCE_DIR "/bench_workbook_export_openpyxl.py"), data,
                  folder.filePath(QStringLiteral("openpyxl.xlsx")), QString::number(repeats)});
    const QList<QByteArray> figures = python.waitForFinished(1800000) && python.exitCode() == 0
                                          ? python.readAllStandardOutput().trimmed().split(' ')
                                          : QList<QByteArray>();
    if (figures.size() != 2) {
        std::fprintf(stderr, "openpyxl gave no time: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    const bench::Best openpyxl{figures[0].toDouble() * 1000.0, figures[1].toDouble() * 1000.0};

    std::printf("Workbook export of %lld rows x 8 columns (Cyrillic texts, numbers, dates), best of %d runs, "
                "milliseconds as wall / CPU time\n",
                static_cast<long long>(rowCount), repeats);
    std::printf("%-34s %9.0f / %9.0f\n", "Morvex writer (from the result)", morvex.wallMs, morvex.cpuMs);
    std::printf("%-34s %9.0f / %9.0f\n", "plain libxlsxwriter (UTF-8 ready)", plain.wallMs, plain.cpuMs);
    std::printf("%-34s %9.0f / %9.0f\n", "openpyxl write_only", openpyxl.wallMs, openpyxl.cpuMs);
    std::printf("ratio Morvex / plain libxlsxwriter: %.2f / %.2f (goal <= 1.5)\n",
                morvex.wallMs / plain.wallMs, morvex.cpuMs / plain.cpuMs);
    std::printf("ratio openpyxl / Morvex: %.1f / %.1f\n", openpyxl.wallMs / morvex.wallMs,
                openpyxl.cpuMs / morvex.cpuMs);
    return 0;
}
