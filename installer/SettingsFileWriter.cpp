#include "SettingsFileWriter.h"

#include "InstallError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace installer {
namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");
const QByteArray utf16Bom("\xFF\xFE", 2);

[[noreturn]] void failWrite(const QString &path, const QString &reason)
{
    throw InstallError(QStringLiteral("Unable to write to %1\n%2").arg(path, reason));
}

// The settings file as Morvex keeps it: UTF-16LE after its byte-order mark, else UTF-8 (with or
// without a mark). Each line keeps the bytes it was read from, line end included, so that lines
// the installer does not change are written back exactly, whatever their encoding.
class SettingsText
{
public:
    struct Line
    {
        QByteArray raw; // as read; empty for a line written by the installer
        QString text;   // without the line end
    };

    explicit SettingsText(const QByteArray &bytes)
    {
        QByteArray body = bytes;
        if (body.startsWith(utf16Bom)) {
            m_utf16 = true;
            body.remove(0, utf16Bom.size());
        } else if (body.startsWith(utf8Bom)) {
            m_utf8Bom = true;
            body.remove(0, utf8Bom.size());
        }
        const qsizetype unit = m_utf16 ? 2 : 1;
        qsizetype start = 0;
        while (start < body.size()) {
            qsizetype end = start;
            while (end < body.size() && !isLineFeed(body, end))
                end += unit;
            end = std::min(end, body.size());
            const qsizetype next = std::min(end + unit, body.size());
            QString text = decode(body.mid(start, end - start));
            if (text.endsWith(QLatin1Char('\r'))) {
                text.chop(1);
                m_crlf = m_crlf || end < body.size();
            }
            lines.append({body.mid(start, next - start), text});
            start = next;
        }
    }

    QByteArray bytes() const
    {
        const QByteArray lineEnd = encode(m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        const QByteArray lineFeed = encode(QStringLiteral("\n"));
        QByteArray result = m_utf16 ? utf16Bom : m_utf8Bom ? utf8Bom : QByteArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].raw.isEmpty()) {
                result += encode(lines[i].text) + lineEnd;
                continue;
            }
            result += lines[i].raw;
            if (i + 1 < lines.size() && !lines[i].raw.endsWith(lineFeed))
                result += lineEnd;
        }
        return result;
    }

    QList<Line> lines;

private:
    bool isLineFeed(const QByteArray &body, qsizetype at) const
    {
        if (body[at] != '\n')
            return false;
        return !m_utf16 || (at + 1 < body.size() && body[at + 1] == 0);
    }
    QString decode(const QByteArray &bytes) const
    {
        return m_utf16 ? QStringDecoder(QStringConverter::Utf16LE)(bytes) : QString::fromUtf8(bytes);
    }
    QByteArray encode(const QString &text) const
    {
        return m_utf16 ? QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text)) : text.toUtf8();
    }

    bool m_utf16 = false;
    bool m_utf8Bom = false;
    bool m_crlf = false;
};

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

void setKey(QList<SettingsText::Line> &lines, const QString &section, const QString &key,
            const QString &value)
{
    const SettingsText::Line keyLine{{}, key + QLatin1Char('=') + value};
    qsizetype sectionStart = -1;
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionHeader(lines[i].text, &name)) {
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
        if (isKeyLine(lines[i].text, key)) {
            lines[i] = keyLine;
            return;
        }
        if (!lines[i].text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (sectionStart >= 0) {
        lines.insert(insertAt, keyLine);
        return;
    }
    if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
        lines.append(SettingsText::Line{});
    lines.append({{}, QLatin1Char('[') + section + QLatin1Char(']')});
    lines.append(keyLine);
}

} // namespace

void WriteIniString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        failWrite(path, QStringLiteral("A settings value cannot hold a line break."));

    QByteArray bytes;
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (QFileInfo::exists(path)) {
        QFile current(path);
        if (!current.open(QIODevice::ReadOnly))
            failWrite(path, current.errorString());
        bytes = current.readAll();
        if (current.error() != QFileDevice::NoError)
            failWrite(path, current.errorString());
        permissions = current.permissions();
    }
    SettingsText text(bytes);
    setKey(text.lines, section, key, value);
    const QByteArray output = text.bytes();

    // Written to a temporary file and renamed over the old one: the old file stays whole unless
    // every byte of the new one reached the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path, file.errorString());
    if (file.write(output) != output.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failWrite(path, reason);
    }
    if (!file.setPermissions(permissions)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failWrite(path, reason);
    }
    if (!file.commit())
        failWrite(path, file.errorString());
}

} // namespace installer
