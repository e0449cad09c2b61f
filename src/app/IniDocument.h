#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The lines of one INI file, edited in place so that everything a write does not touch stays
// exactly as it was, byte for byte: each line keeps the bytes it was read from (with its own line
// end), and only lines that a write adds or changes are encoded anew. A line in another encoding
// than the file's (an 8-bit name written by an older program into a UTF-8 file) thus survives
// every write that does not change it. Used by IniFile; has no knowledge of the disk.
class IniDocument
{
public:
    static IniDocument parse(const QByteArray &bytes);
    QByteArray serialize() const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;
    // Names of the section headers in file order, as written (a repeated header is listed again).
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    // Both return false when there was nothing to remove.
    bool removeSection(const QString &section);
    bool removeKey(const QString &section, const QString &key);

private:
    struct Line
    {
        // The line as read, line end included; empty for a line this document added or changed.
        QByteArray raw;
        QString text;
        QString section; // section name when this line is a section header
        QString key;     // key when this line is a key line
        bool isSection = false;
        bool isKey = false;
    };
    static Line classify(const QString &text);
    // Index of the header line of the section, or -1; sections are found by the first header.
    qsizetype findSection(const QString &section) const;
    // One past the last line that belongs to the section that starts at header.
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString &key) const;

    QString decode(const QByteArray &bytes) const;
    QByteArray encode(const QString &text) const;

    QList<Line> m_lines;
    bool m_crlf = false;
    bool m_utf8Bom = false;
    bool m_utf16 = false;
};

} // namespace app
