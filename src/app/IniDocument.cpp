#include "app/IniDocument.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace app {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument::Line IniDocument::classify(const QString &text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
        line.isSection = true;
        line.section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
        return line;
    }
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals > 0) {
        line.isKey = true;
        line.key = trimmed.left(equals).trimmed();
    }
    return line;
}

QString IniDocument::decode(const QByteArray &bytes) const
{
    if (m_utf16)
        return QStringDecoder(QStringConverter::Utf16LE)(bytes);
    return QString::fromUtf8(bytes);
}

QByteArray IniDocument::encode(const QString &text) const
{
    if (m_utf16)
        return QStringEncoder(QStringConverter::Utf16LE)(text);
    return text.toUtf8();
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument document;
    QByteArray body = bytes;
    if (body.startsWith("\xFF\xFE")) {
        document.m_utf16 = true;
        body.remove(0, 2);
    } else if (body.startsWith("\xEF\xBB\xBF")) {
        document.m_utf8Bom = true;
        body.remove(0, 3);
    }
    // Lines end at a line feed: one byte, or one UTF-16 code unit (0A 00 at an even offset).
    const qsizetype unit = document.m_utf16 ? 2 : 1;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = start;
        while (end < body.size() &&
               !(body[end] == '\n' && (unit == 1 || (end + 1 < body.size() && body[end + 1] == 0))))
            end += unit;
        const qsizetype next = std::min(end + unit, body.size());
        QString text = document.decode(body.mid(start, std::min(end, body.size()) - start));
        if (end < body.size()) {
            if (text.endsWith(QLatin1Char('\r'))) {
                text.chop(1);
                document.m_crlf = true;
            }
        } else if (text.endsWith(QLatin1Char('\r'))) {
            text.chop(1);
        }
        Line line = classify(text);
        line.raw = body.mid(start, next - start);
        document.m_lines.append(line);
        start = next;
    }
    return document;
}

QByteArray IniDocument::serialize() const
{
    const QByteArray lineEnd = encode(m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    const QByteArray lineFeed = encode(QStringLiteral("\n"));
    QByteArray bytes = m_utf16     ? QByteArray("\xFF\xFE", 2)
                       : m_utf8Bom ? QByteArray("\xEF\xBB\xBF")
                                   : QByteArray();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.raw.isEmpty()) {
            bytes += encode(line.text) + lineEnd;
            continue;
        }
        QByteArray raw = line.raw;
        // A UTF-16 file cut after an odd number of bytes ends in half a code unit, which is no
        // character; lines written after it would be read shifted by one byte, so it goes.
        if (m_utf16 && i + 1 < m_lines.size() && raw.size() % 2 != 0)
            raw.chop(1);
        bytes += raw;
        // The file's last line may have had no line end; a line added after it needs one.
        if (i + 1 < m_lines.size() && !raw.endsWith(lineFeed))
            bytes += lineEnd;
    }
    return bytes;
}

qsizetype IniDocument::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isSection && sameName(m_lines[i].section, section))
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype header, const QString &key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].isKey && sameName(m_lines[i].key, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QString &text = m_lines[line].text;
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool IniDocument::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

QStringList IniDocument::sections() const
{
    QStringList result;
    for (const Line &line : m_lines) {
        if (line.isSection)
            result.append(line.section);
    }
    return result;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList result;
    const qsizetype header = findSection(section);
    if (header < 0)
        return result;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].isKey)
            result.append(m_lines[i].key);
    }
    return result;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString keyLine = key + QLatin1Char('=') + value;
    qsizetype header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(classify(QString()));
        m_lines.append(classify(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.append(classify(keyLine));
        return;
    }
    const qsizetype existing = findKey(header, key);
    if (existing >= 0) {
        // The key keeps the spelling it had in the file.
        m_lines[existing] = classify(m_lines[existing].key + QLatin1Char('=') + value);
        return;
    }
    // A new key goes after the section's last key (or its header), ahead of the blank lines and
    // comments that lead to the next section.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].isKey)
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, classify(keyLine));
}

bool IniDocument::removeSection(const QString &section)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    m_lines.remove(header, sectionEnd(header) - header);
    return true;
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return false;
    m_lines.remove(line);
    return true;
}

} // namespace app
