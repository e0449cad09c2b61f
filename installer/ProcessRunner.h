#pragma once

#include <QString>
#include <QStringList>

namespace installer {

struct ProcessResult
{
    bool started = false;
    bool exitedNormally = false; // false when it could not start or was killed by a signal
    int exitCode = -1;
    QString output;     // standard output and standard error together, as the locale decodes them
    QString startError; // why it could not start
};

// Runs a program with its own argument list (no shell) in the given folder, with no input, and
// waits for it without a time limit, collecting what it writes in blocks of 2048 bytes.
ProcessResult RunCaptured(const QString &program, const QStringList &arguments, const QString &workingFolder);

} // namespace installer
