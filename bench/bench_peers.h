#pragma once
// The peer tools a benchmark compares with. A benchmark that cannot run its peer has nothing to
// report, so these say which package is missing and the benchmark exits non-zero.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdio>

namespace bench {

// Debian's interpreter, where python3-pygments is installed; a user's own python3 earlier on the
// PATH (pyenv, a virtual environment) may lack the modules.
inline QString DebianPython()
{
    return QStringLiteral("/usr/bin/python3");
}

inline bool RequireTool(const QString &program, const char *package)
{
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return true;
    std::fprintf(stderr, "%s is not installed: %s is needed to measure against it (scripts/install-deps)\n",
                 qPrintable(program), package);
    return false;
}

inline bool RequirePythonModule(const QString &module, const char *package)
{
    QProcess python;
    python.start(DebianPython(), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    if (python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
        python.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s cannot import %s: %s is needed to measure against it (scripts/install-deps)\n",
                 qPrintable(DebianPython()), qPrintable(module), package);
    return false;
}

} // namespace bench
