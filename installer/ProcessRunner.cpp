#include "ProcessRunner.h"

#include <QProcess>

namespace installer {

ProcessResult RunCaptured(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An extractor that asks a question (a password, overwriting) gets end of input instead of
    // waiting for an answer nobody can give.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;

    QByteArray bytes;
    char block[2048];
    const auto drain = [&] {
        qint64 count;
        while ((count = process.read(block, sizeof block)) > 0)
            bytes.append(block, count);
    };
    for (;;) {
        drain();
        if (process.state() == QProcess::NotRunning)
            break;
        if (!process.waitForReadyRead(-1) && process.state() != QProcess::NotRunning)
            process.waitForFinished(-1);
    }
    drain();
    result.output = QString::fromLocal8Bit(bytes);
    result.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace installer
