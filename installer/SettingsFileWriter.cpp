#include "SettingsFileWriter.h"

#include "InstallError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace installer {
namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

bool isSectionHeader(const QString &line, QString *name)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    *name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

bool isKeyLine(const QString &line, const QString &key)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void failWrite(const QString &path, const QString &reason)
{
    throw InstallError(QStringLiteral("Unable to write to %1\n%2").arg(path, reason));
}

} // namespace

void WriteIniString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        failWrite(path, QStringLiteral("A settings value cannot hold a line break."));

    QByteArray bytes;
    const bool existed = QFileInfo::exists(path);
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (existed) {
        QFile current(path);
        if (!current.open(QIODevice::ReadOnly))
            failWrite(path, current.errorString());
        bytes = current.readAll();
        permissions = current.permissions();
    }
    const bool bom = bytes.startsWith(utf8Bom);
    if (bom)
        bytes.remove(0, utf8Bom.size());
    const QString text = QString::fromUtf8(bytes);
    const QString lineEnd =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");

    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    const QString keyLine = key + QLatin1Char('=') + value;

    qsizetype sectionStart = -1;
    qsizetype insertAt = -1;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        QString name;
        if (isSectionHeader(lines[i], &name)) {
            if (sectionStart >= 0)
                break; // the section ended without the key
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (isKeyLine(lines[i], key)) {
            lines[i] = keyLine;
            written = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (sectionStart >= 0) {
            lines.insert(insertAt, keyLine);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(keyLine);
        }
    }

    QByteArray output = bom ? utf8Bom : QByteArray();
    output += lines.join(lineEnd).toUtf8() + lineEnd.toUtf8();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path, file.errorString());
    file.write(output);
    if (!file.setPermissions(permissions) || !file.commit())
        failWrite(path, file.errorString());
}

} // namespace installer
