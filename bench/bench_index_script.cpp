// The index maintenance script on its way from the server's `sql` value to the content pane: with
// its keywords coloured blue (as the optimisation command shows it) against the same text shown
// uncoloured, in the same run and the same window. Goal: colouring costs at most 1.5x.
#include "admin/gui/IndexScriptColouring.h"
#include "app/gui/MainWindow.h"
#include "bench_highlight_generator.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ContentPane.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>

namespace {

// A script as the server writes it: a line break and a tab before each statement, a line holding
// a tab after it; rebuilds and reorganisations mixed, names that hold "ON" as part of a word.
QString GenerateScript(int statements)
{
    QString sql;
    sql.reserve(statements * 96);
    for (int i = 0; i < statements; ++i) {
        const QString index =
            i % 7 == 0 ? QStringLiteral("IX_ON_Date_%1").arg(i) : QStringLiteral("IX_Orders_%1").arg(i);
        const QString schema = i % 11 == 0 ? QStringLiteral("ONLINE") : QStringLiteral("dbo");
        const QString action =
            i % 3 == 0 ? QStringLiteral("REBUILD WITH (SORT_IN_TEMPDB = ON)") : QStringLiteral("REORGANIZE");
        sql += QStringLiteral("\r\n\tALTER INDEX [%1] ON [%2].[Table]]%3] %4;\r\n\t")
                   .arg(index, schema, QString::number(i % 500), action);
    }
    return sql;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::TemporaryProgramFolder programFolder;

    const int statements = 20000;
    const QString sql = GenerateScript(statements);
    bench::Best coloured;
    bench::Best plain;

    app::MainWindow window;
    window.resize(1200, 900);
    window.show();
    view::ContentPane &pane = view::ContentPane::of(window);
    // Alternating, so that both see the same state of the machine; each ends with the pane's
    // first screen painted.
    for (int i = 0; i < 5; ++i) {
        pane.showText(QStringLiteral("-- the text shown before"));
        QApplication::processEvents();
        bench::Stopwatch watch;
        pane.put(sql);
        pane.Replicate();
        pane.clearSelection();
        pane.memo()->viewport()->grab();
        plain.take(watch);

        pane.showText(QStringLiteral("-- the text shown before"));
        QApplication::processEvents();
        watch.restart();
        pane.showText(sql, admin::ColourIndexScript);
        pane.memo()->viewport()->grab();
        coloured.take(watch);
    }

    if (pane.memo()->document()->characterCount() < sql.size() / 2 || plain.wallMs <= 0.0 ||
        plain.cpuMs <= 0.0 || plain.wallMs >= 1e299) {
        std::fprintf(stderr, "nothing was measured: the pane did not take the script\n");
        return 1;
    }
    std::printf("Index maintenance script, %d statements (%lld characters), from the sql value to the pane,\n"
                "best of 5 runs, milliseconds as wall / CPU time\n",
                statements, static_cast<long long>(sql.size()));
    std::printf("%-28s %9.1f / %9.1f\n", "shown uncoloured", plain.wallMs, plain.cpuMs);
    std::printf("%-28s %9.1f / %9.1f\n", "keywords coloured blue", coloured.wallMs, coloured.cpuMs);
    std::printf("ratio coloured / uncoloured: %.2fx wall, %.2fx CPU (goal: <= 1.5x)\n",
                coloured.wallMs / plain.wallMs, coloured.cpuMs / plain.cpuMs);
    return 0;
}
