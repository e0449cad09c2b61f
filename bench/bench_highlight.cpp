// Colouring of generated T-SQL in the content pane: the colour-run computation alone, and the
// way to the screen (text into the working box, Colorize, the coloured document into the
// visible pane, painted). Pygments' T-SQL lexer lexes the same files in the same run.
#include "app/gui/MainWindow.h"
#include "bench_highlight_generator.h"
#include "bench_peers.h"
#include "support/TemporaryProgramFolder.h"
#include "view/SqlHighlighter.h"
#include "view/gui/ContentPane.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace {

struct Sample
{
    QString name;
    QString path;
    QString text;
    qsizetype runs = 0;
    bench::Best compute;
    bench::Best colorize;
    bench::Best shown;
    bench::Best clone;
    bench::Best pygments;
};

// Pygments' best lexing times per file (wall, CPU), in milliseconds.
QHash<QString, bench::Best> pygmentsTimes(const QStringList &paths)
{
    QHash<QString, bench::Best> times;
    const QString script = QStringLiteral(MORVEX_BENCH_SOURCE_DIR "/bench_highlight_pygments.py");
    QProcess python;
    python.start(bench::DebianPython(), QStringList{script} + paths);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "Pygments run failed: %s\n", python.readAllStandardError().constData());
        return times;
    }
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4)
            times.insert(QString::fromUtf8(fields[0]),
                         {fields[1].toDouble() * 1000.0, fields[2].toDouble() * 1000.0});
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!bench::RequirePythonModule(QStringLiteral("pygments"), "Pygments (Debian package python3-pygments)"))
        return 1;
    testsupport::TemporaryProgramFolder programFolder;
    QTemporaryDir folder;

    QList<Sample> samples;
    for (const auto &[name, bytes] :
         {std::pair{"50 KB", qsizetype(50 * 1024)}, std::pair{"1 MB", qsizetype(1024 * 1024)}}) {
        Sample s;
        s.name = QString::fromLatin1(name);
        s.text = bench::GenerateTsql(bytes, 42);
        s.path = folder.filePath(QStringLiteral("sample_%1.sql").arg(bytes));
        QFile file(s.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(s.text.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(s.path));
            return 1;
        }
        samples.append(s);
    }

    view::HighlightOptions options;
    options.highlightText = QStringLiteral("Amount");
    for (Sample &s : samples) {
        const int repeats = s.text.size() > 200000 ? 5 : 40;
        for (int i = 0; i < repeats; ++i) {
            bench::Stopwatch watch;
            s.runs = view::SqlHighlighter(options).runs(s.text).size();
            s.compute.take(watch);
        }

        // The way to the screen as the content pane goes it: the working box takes the text and
        // is coloured, Replicate hands the document to the visible pane, which lays out and
        // paints its first screen. A copy of the coloured document (QTextDocument::clone) is
        // timed too, as the price of copying instead of handing over.
        for (int i = 0; i < 3; ++i) {
            app::MainWindow window;
            window.resize(1200, 900);
            window.show();
            window.HighlightText = options.highlightText;
            view::ContentPane &pane = view::ContentPane::of(window);
            pane.showText(QStringLiteral("-- the text shown before"));
            QApplication::processEvents();

            bench::Stopwatch watch;
            pane.put(s.text);
            pane.colorize();
            s.colorize.take(watch);
            pane.Replicate();
            pane.clearSelection();
            pane.memo()->viewport()->grab();
            s.shown.take(watch);

            watch.restart();
            std::unique_ptr<QTextDocument> copy(pane.memo()->document()->clone());
            s.clone.take(watch);
        }
    }

    const QHash<QString, bench::Best> pygments = pygmentsTimes({samples[0].path, samples[1].path});
    if (!pygments.contains(samples[0].path) || !pygments.contains(samples[1].path)) {
        std::fprintf(stderr, "Pygments gave no time for the samples; no ratio can be computed\n");
        return 1;
    }
    std::printf(
        "SQL highlighting of generated T-SQL, best of several runs, milliseconds as wall / CPU time\n");
    std::printf("%-6s %8s %6s %15s %17s %17s %17s %17s %13s\n", "text", "chars", "runs", "colour runs",
                "text+Colorize", "shown", "clone", "Pygments lex", "ratio w / cpu");
    for (Sample &s : samples) {
        s.pygments = pygments.value(s.path);
        std::printf("%-6s %8lld %6lld %7.2f /%6.2f %8.1f /%7.1f %8.1f /%7.1f %8.1f /%7.1f %8.1f /%7.1f "
                    "%5.0fx /%5.0fx\n",
                    qPrintable(s.name), static_cast<long long>(s.text.size()), static_cast<long long>(s.runs),
                    s.compute.wallMs, s.compute.cpuMs, s.colorize.wallMs, s.colorize.cpuMs, s.shown.wallMs,
                    s.shown.cpuMs, s.clone.wallMs, s.clone.cpuMs, s.pygments.wallMs, s.pygments.cpuMs,
                    s.pygments.wallMs / s.compute.wallMs, s.pygments.cpuMs / s.compute.cpuMs);
    }
    std::printf(
        "goals: colour runs >= 50x faster than Pygments' lexing; 1 MB coloured and shown within 300 ms "
        "(measured: %.0f ms wall, %.0f ms CPU)\n",
        samples[1].shown.wallMs, samples[1].shown.cpuMs);
    return 0;
}
