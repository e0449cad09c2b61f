// Colouring of generated T-SQL in the content pane: the colour-run computation alone, and the
// way to the screen (text into the working box, Colorize, the coloured document into the
// visible pane, painted). Pygments' T-SQL lexer lexes the same files in the same run.
#include "bench_highlight_generator.h"
#include "view/SqlHighlighter.h"
#include "view/gui/Colorize.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

double bestMilliseconds(int repeats, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct Sample
{
    QString name;
    QString path;
    QString text;
    double computeMs = 0;
    double colorizeMs = 0;
    double shownMs = 0;
    double cloneMs = 0;
    double pygmentsMs = -1;
    qsizetype runs = 0;
};

// Pygments' best lexing time per file, in milliseconds.
QHash<QString, double> pygmentsTimes(const QStringList &paths)
{
    QHash<QString, double> times;
    const QString script =
        QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/bench_highlight_pygments.py");
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{script} + paths);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "Pygments run failed: %s\n", python.readAllStandardError().constData());
        return times;
    }
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3)
            times.insert(QString::fromUtf8(fields[0]), fields[1].toDouble() * 1000.0);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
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
        s.computeMs =
            bestMilliseconds(repeats, [&] { s.runs = view::SqlHighlighter(options).runs(s.text).size(); });

        // The way to the screen, destruction of the widgets left out: the working box takes the
        // text and is coloured; its document then moves into the visible pane, which lays out
        // and paints its first screen. A copy of the coloured document (QTextDocument::clone)
        // is timed too, as the price of copying instead of moving.
        s.colorizeMs = s.shownMs = s.cloneMs = 1e300;
        for (int i = 0; i < 3; ++i) {
            auto memo = std::make_unique<QTextEdit>();
            memo->resize(900, 700);
            memo->show();
            QApplication::processEvents();
            auto richEdit = std::make_unique<QTextEdit>();
            QElapsedTimer timer;
            timer.start();
            richEdit->setPlainText(s.text);
            view::Colorize(richEdit.get(), options);
            s.colorizeMs = std::min(s.colorizeMs, double(timer.nsecsElapsed()) / 1e6);
            QTextDocument *coloured = richEdit->document();
            coloured->setParent(memo.get());
            richEdit->setDocument(new QTextDocument(richEdit.get()));
            memo->setDocument(coloured);
            memo->viewport()->grab();
            s.shownMs = std::min(s.shownMs, double(timer.nsecsElapsed()) / 1e6);

            timer.restart();
            std::unique_ptr<QTextDocument> copy(coloured->clone());
            s.cloneMs = std::min(s.cloneMs, double(timer.nsecsElapsed()) / 1e6);
        }
    }

    const QHash<QString, double> pygments = pygmentsTimes({samples[0].path, samples[1].path});
    std::printf("SQL highlighting of generated T-SQL (best of several runs)\n");
    std::printf("%-6s %9s %7s %11s %16s %15s %9s %12s %7s\n", "text", "chars", "runs", "compute ms",
                "text+Colorize ms", "shown (move) ms", "clone ms", "Pygments ms", "ratio");
    for (Sample &s : samples) {
        s.pygmentsMs = pygments.value(s.path, -1);
        std::printf("%-6s %9lld %7lld %11.2f %16.2f %15.2f %9.2f %12.1f %6.0fx\n", qPrintable(s.name),
                    static_cast<long long>(s.text.size()), static_cast<long long>(s.runs), s.computeMs,
                    s.colorizeMs, s.shownMs, s.cloneMs, s.pygmentsMs,
                    s.pygmentsMs > 0 ? s.pygmentsMs / s.computeMs : 0.0);
    }
    std::printf(
        "goals: computation >= 50x faster than Pygments' lexing; 1 MB coloured and shown within 300 ms "
        "(measured: %.0f ms)\n",
        samples[1].shownMs);
    return 0;
}
