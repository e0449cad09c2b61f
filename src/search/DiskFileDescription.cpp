#include "search/DiskFileDescription.h"

#include <cstring>

namespace search {

namespace {

constexpr char key[] = "Description:";
constexpr qsizetype keyLength = sizeof(key) - 1;
// The result table holds 4000 characters of description; a longer line is kept only so far.
constexpr qsizetype lineLimit = 64 * 1024;

const char *findLineEnd(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            return data + i;
    }
    return nullptr;
}

} // namespace

void DiskFileDescription::feed(const char *data, qsizetype size)
{
    if (m_state == State::Complete || size <= 0)
        return;
    if (m_state == State::Collecting) {
        collect(data, size);
        return;
    }
    // A key cut by the piece boundary: look in the end of the last piece plus the start of this.
    if (!m_tail.isEmpty()) {
        QByteArray joint = m_tail;
        joint.append(data, std::min(size, keyLength - 1));
        const qsizetype at = joint.indexOf(key);
        if (at >= 0) {
            const qsizetype consumed = at + keyLength - m_tail.size();
            m_state = State::Collecting;
            collect(data + consumed, size - consumed);
            return;
        }
    }
    const void *found = ::memmem(data, size_t(size), key, size_t(keyLength));
    if (found) {
        const char *rest = static_cast<const char *>(found) + keyLength;
        m_state = State::Collecting;
        collect(rest, data + size - rest);
        return;
    }
    m_tail.append(data + std::max<qsizetype>(0, size - (keyLength - 1)), std::min(size, keyLength - 1));
    if (m_tail.size() > keyLength - 1)
        m_tail.remove(0, m_tail.size() - (keyLength - 1));
}

void DiskFileDescription::collect(const char *data, qsizetype size)
{
    const char *end = findLineEnd(data, size);
    const qsizetype length = end ? end - data : size;
    const qsizetype room = lineLimit - m_line.size();
    if (length > room)
        m_lineTooLong = true;
    m_line.append(data, std::min(length, room));
    if (end)
        m_state = State::Complete;
}

void DiskFileDescription::finish()
{
    if (m_state == State::Collecting)
        m_state = State::Complete;
}

QString DiskFileDescription::text() const
{
    if (m_state == State::Searching)
        return {};
    QString line = QString::fromUtf8(m_line);
    if (!m_lineTooLong && !line.isEmpty()) {
        line.chop(line.size() >= 2 && line.back().isLowSurrogate() &&
                          line.at(line.size() - 2).isHighSurrogate()
                      ? 2
                      : 1);
    }
    return line;
}

} // namespace search
