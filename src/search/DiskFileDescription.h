#pragma once

#include <QByteArray>
#include <QString>

namespace search {

// The description line of a script, gathered while the file streams past in pieces: the first
// line that contains "Description:" gives the text after it up to the end of the line, less the
// line's last character (the blank after "Description:" stays). Lines end at LF, CR or CR LF.
// Works on UTF-8 bytes; "Description:" is ASCII, so it cannot be found inside a multi-byte
// character.
class DiskFileDescription
{
public:
    // Consecutive, non-overlapping pieces of the file.
    void feed(const char *data, qsizetype size);
    // The end of the file ends a line too.
    void finish();
    // The description is known: its line has ended.
    bool isComplete() const { return m_state == State::Complete; }
    // Empty when no line holds "Description:".
    QString text() const;

private:
    void collect(const char *data, qsizetype size);

    enum class State { Searching, Collecting, Complete };
    State m_state = State::Searching;
    QByteArray m_tail; // while searching: the end of the previous piece, for a key cut in two
    QByteArray m_line; // while collecting: the line after the key, up to a sane length
    bool m_lineTooLong = false;
};

} // namespace search
