// Takes the screenshots of the user manual: the main window after an object search, with the
// source of the first object in the pane, in each language of the interface; and, in English and
// German, the login dialog and a report (the wait statistics). The main window has the size it gets
// on a 1366 x 768 screen. It runs offscreen against the scripted TDS server, so the pictures show
// no real server and look the same on every machine.
//
//     morvex_screenshots <output folder>
// writes main-window.<language code>.png (ru, en, de, fr, es, it, pt), login-dialog.<code>.png
// and wait-report.<code>.png (en, de) there.

#include "BuildInfo.h"
#include "app/FileVersion.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "connection/gui/LoginDialog.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

QVariantList procedure(const QString &database, const QString &date, const QString &name,
                       const QString &parent, const QString &text)
{
    return {database,
            date,
            app::Translate(u"Процедура"_s),
            name,
            parent.isEmpty() ? QVariant() : QVariant(parent),
            QVariant(),
            text,
            QVariant()};
}

const QString orderSource = u"CREATE PROCEDURE dbo.usp_OrderTotals @CustomerId int\n"
                            "AS\n"
                            "BEGIN\n"
                            "    SET NOCOUNT ON;\n"
                            "    -- totals of the customer's open orders\n"
                            "    SELECT o.OrderId, SUM(l.Quantity * l.Price) AS Total\n"
                            "    FROM dbo.Orders o\n"
                            "    JOIN dbo.OrderLines l ON l.OrderId = o.OrderId\n"
                            "    WHERE o.CustomerId = @CustomerId AND o.Closed = 0\n"
                            "    GROUP BY o.OrderId;\n"
                            "END"_s;

// The main window as maximised on a 1366 x 768 screen, below a desktop panel.
constexpr QSize kMainWindowSize(1366, 740);

bool save(QWidget *window, const QString &path)
{
    // Let the pane, the status bar and the splash settle.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The wait statistics as a server under load reports them, the titles in the window's language.
TdsReply waitReport()
{
    using app::Translate;
    const auto title = [](const char16_t *caption) { return Translate(QString::fromUtf16(caption)); };
    const QList<TdsColumn> columns{
        {title(u"Тип ожидания"), TdsType::NVarChar, 60},
        {title(u"Время ож., мс"), TdsType::Decimal, 0, 16, 2},
        {title(u"время рес., мс."), TdsType::Decimal, 0, 16, 2},
        {title(u"Сигнал, мс."), TdsType::Decimal, 0, 16, 2},
        {title(u"К-во ожид. задач"), TdsType::BigInt},
        {title(u"% от общ. вр."), TdsType::Decimal, 0, 5, 2},
        {title(u"Сред. время ож., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Сред. рес., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Сред. сигн., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Помощь"), TdsType::VarChar, 100},
    };
    const auto wait = [](const QString &type, const QString &ms, const QString &resource,
                         const QString &signal, qint64 tasks, const QString &share, const QString &avg,
                         const QString &avgResource, const QString &avgSignal) -> QVariantList {
        return {type,  ms,  resource,    signal,    tasks,
                share, avg, avgResource, avgSignal, u"https://www.sqlskills.com/help/waits/"_s + type};
    };
    return TdsReply().resultSet(columns,
                                {wait(u"PAGEIOLATCH_SH"_s, u"8412337.00"_s, u"8390112.50"_s, u"22224.50"_s,
                                      1204577, u"41.37"_s, u"6.9837"_s, u"6.9652"_s, u"0.0185"_s),
                                 wait(u"CXPACKET"_s, u"4120944.00"_s, u"3988120.00"_s, u"132824.00"_s,
                                      8801240, u"20.26"_s, u"0.4682"_s, u"0.4531"_s, u"0.0151"_s),
                                 wait(u"WRITELOG"_s, u"2210450.25"_s, u"2180004.00"_s, u"30446.25"_s, 3120455,
                                      u"10.87"_s, u"0.7084"_s, u"0.6986"_s, u"0.0098"_s),
                                 wait(u"LCK_M_U"_s, u"1302277.00"_s, u"1302001.00"_s, u"276.00"_s, 1270,
                                      u"6.40"_s, u"1025.4150"_s, u"1025.1976"_s, u"0.2173"_s)});
}

bool takeLoginDialog(const QLocale &locale, const QString &path)
{
    TemporaryProgramFolder folder;
    folder.copyBuiltLanguageFiles();
    QLocale::setDefault(locale);
    app::ScriptedDialogs dialogs;
    // A stand-in executable that carries the build's version, for the dialog's version line.
    folder.writeFile(u"Morvex"_s, app::FileVersionMarkerBytes(QString::fromLatin1(build::kVersion)));
    // The language the program starts in: the desktop's, as no language is saved.
    connection::LoginDialog login;
    login.show();
    return save(&login, path);
}

bool takeScreenshot(const QLocale &locale, const QString &path, const QString &reportPath)
{
    TemporaryProgramFolder folder;
    folder.copyBuiltLanguageFiles();
    QLocale::setDefault(locale);
    app::ScriptedDialogs dialogs;

    ScriptedTdsServer server;
    server.setDatabases({u"master"_s, u"Sales"_s, u"Stock"_s});
    app::MainWindow window;
    window.connection().setConnectionString(server.oledbConnectionString());
    window.FormCreate();
    window.ApplyDesktopLanguage();
    window.setDatabases({u"master"_s, u"Sales"_s, u"Stock"_s}, 1);
    window.widget<QLineEdit>(u"Edit3"_s)->clear();
    // The search batch writes its type labels in the window's language.
    using app::Translate;
    server.answer(
        QRegularExpression(u"^set dateformat dmy"_s),
        TdsReply().resultSet(
            resultTableColumns(),
            {procedure(u"Sales"_s, u"12.03.2025"_s, u"usp_OrderTotals"_s, QString(), orderSource),
             procedure(u"Sales"_s, u"02.02.2025"_s, u"usp_OrderLines_Save"_s, QString(),
                       u"CREATE PROCEDURE dbo.usp_OrderLines_Save"_s),
             {u"Sales"_s, u"14.11.2024"_s, Translate(u"Таблица"_s), u"Orders"_s, QVariant(), 18250,
              QVariant(),
              locale.language() == QLocale::Russian ? u"Заказы покупателей"_s : u"Customer orders"_s},
             {u"Sales"_s, u"14.11.2024"_s, Translate(u"Поле таблицы"_s), u"OrderId"_s, u"OrderLines"_s,
              QVariant(), QVariant(), QVariant()}}));
    server.answer(QRegularExpression(u"from syscomments"_s),
                  TdsReply().resultSet({{u"text"_s, TdsType::NVarChar, 4000}}, {{orderSource}}));

    window.resize(kMainWindowSize);
    window.show();
    window.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(u"Order"_s);
    window.action(u"ToolButton1"_s)->trigger();

    auto *grid = window.widget<QTableView>(u"DBGrid1"_s);
    if (!grid->model() || grid->model()->rowCount() == 0) {
        std::fprintf(stderr, "the search showed no rows\n");
        return false;
    }
    const QRect cell = grid->visualRect(grid->model()->index(0, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    if (!save(&window, path))
        return false;
    if (reportPath.isEmpty())
        return true;
    server.answer(QRegularExpression(u"^WITH \\[Waits\\]"_s), waitReport());
    window.action(u"N21"_s)->trigger();
    auto *report = window.widget<QTableView>(u"DBGrid2"_s);
    if (!report->isVisible() || !report->model() || report->model()->rowCount() == 0) {
        std::fprintf(stderr, "the wait report showed no rows\n");
        return false;
    }
    return save(&window, reportPath);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QLocale locales[] = {
        QLocale(QLocale::Russian, QLocale::Russia),    QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),    QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Spanish, QLocale::Spain),     QLocale(QLocale::Italian, QLocale::Italy),
        QLocale(QLocale::Portuguese, QLocale::Brazil),
    };
    for (const QLocale &locale : locales) {
        const QString code = QLocale::languageToCode(locale.language());
        const bool more = code == u"en"_s || code == u"de"_s;
        if (!takeScreenshot(locale, out.filePath(u"main-window.%1.png"_s.arg(code)),
                            more ? out.filePath(u"wait-report.%1.png"_s.arg(code)) : QString()))
            return 1;
        if (more && !takeLoginDialog(locale, out.filePath(u"login-dialog.%1.png"_s.arg(code))))
            return 1;
    }
    return 0;
}
