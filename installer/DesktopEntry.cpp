#include "DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace installer {

QString EscapeDesktopString(const QString &value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QLatin1String("\\s"); // a leading blank would be taken for layout
        else
            escaped += c;
    }
    return escaped;
}

QString QuoteExecArgument(const QString &argument)
{
    // Inside a quoted argument of Exec, '"', '`', '$' and '\' take a backslash; '%' starts a field
    // code anywhere and is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString DesktopEntryText(const QString &name, const QString &executable, const QString &workingFolder)
{
    // The string escapes apply to the whole Exec value after the quoting rules, so a backslash in
    // a path ends up as four.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=%1\n"
                          "Comment=%1\n"
                          "Exec=%2\n"
                          "Path=%3\n"
                          "Terminal=false\n"
                          "Categories=Development;Database;\n")
        .arg(EscapeDesktopString(name), EscapeDesktopString(QuoteExecArgument(executable)),
             EscapeDesktopString(workingFolder));
}

bool SaveDesktopEntry(const QString &path, const QString &text, bool createFolder)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (createFolder && !QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return file.commit();
}

} // namespace installer
