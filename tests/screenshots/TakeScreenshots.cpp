// Takes the screenshots of the user manual: the main window after an object search, with the
// source of the first object in the pane, in each language of the interface. It runs offscreen
// against the scripted TDS server, so the pictures show no real server and look the same on every
// machine.
//
//     morvex_screenshots <output folder>
// writes main-window.<language code>.png (ru, en, de, fr, es, it, pt) there.

#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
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

bool takeScreenshot(const QLocale &locale, const QString &path)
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

    window.resize(1180, 680);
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
    // Let the pane, the status bar and the splash settle.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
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
        if (!takeScreenshot(locale, out.filePath(u"main-window.%1.png"_s.arg(code))))
            return 1;
    }
    return 0;
}
