#pragma once

// A scripted stand-in for an extractor: a shell script that appends its working folder and its
// arguments to "<name>.calls" beside itself, prints a listing for the list commands, and ends with
// the exit code written into "<name>.exit" (0 when there is none).

#include <QDir>
#include <QFile>
#include <QStringList>

namespace installertest {

struct StandInCall
{
    QString workingFolder;
    QStringList arguments;
};

inline QString WriteStandInExtractor(const QString &folder, const QString &name, const QString &listing)
{
    const QString path = QDir(folder).filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "#!/bin/sh\n"
                      "me=\"$0\"\n"
                      "{ printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
                      "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                      "  printf 'end\\n'; } >> \"$me.calls\"\n"
                      "case \"$1\" in l|lb) cat <<'LISTING'\n";
    text += listing.toUtf8();
    text += "\nLISTING\n;; esac\n"
            "if [ -f \"$me.exit\" ]; then exit \"$(cat \"$me.exit\")\"; fi\n"
            "exit 0\n";
    script.write(text);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QList<StandInCall> StandInCalls(const QString &standInPath)
{
    QList<StandInCall> calls;
    QFile log(standInPath + QStringLiteral(".calls"));
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    StandInCall current;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("cwd=")))
            current.workingFolder = line.mid(4);
        else if (line.startsWith(QLatin1String("arg=")))
            current.arguments.append(line.mid(4));
        else if (line == QLatin1String("end")) {
            calls.append(current);
            current = StandInCall();
        }
    }
    return calls;
}

inline void SetStandInExitCode(const QString &standInPath, int code)
{
    QFile file(standInPath + QStringLiteral(".exit"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(code));
}

} // namespace installertest
