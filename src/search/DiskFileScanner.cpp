#include "search/DiskFileScanner.h"

#include "search/DiskFileDescription.h"
#include "search/DiskFileError.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace search {

namespace {

class FileHandle
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString systemErrorText(int error)
{
    char text[256] = {};
    // The GNU strerror_r returns the message, possibly not in text.
    return QString::fromLocal8Bit(::strerror_r(error, text, sizeof text));
}

// A file that cannot be read, named as messages show it.
DiskFileError fileError(const QByteArray &path, int error)
{
    return DiskFileError(QFile::decodeName(path), systemErrorText(error));
}

// Reads up to size bytes; fewer only at the end of the file.
qsizetype readFully(int fd, char *data, qsizetype size, const QByteArray &path)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size_t(size - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fileError(path, errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// A byte-order mark: its length and the encoding it announces. No mark: the locale's encoding,
// which is UTF-8.
struct ByteOrderMark
{
    qsizetype length = 0;
    std::optional<QStringConverter::Encoding> decoded; // empty for UTF-8
};

ByteOrderMark detectByteOrderMark(const unsigned char *d, qsizetype size)
{
    auto starts = [&](std::initializer_list<unsigned char> bytes) {
        if (size < qsizetype(bytes.size()))
            return false;
        return std::equal(bytes.begin(), bytes.end(), d);
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return {3, std::nullopt};
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return {4, QStringConverter::Utf32LE};
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return {4, QStringConverter::Utf32BE};
    if (starts({0xFF, 0xFE}))
        return {2, QStringConverter::Utf16LE};
    if (starts({0xFE, 0xFF}))
        return {2, QStringConverter::Utf16BE};
    return {};
}

} // namespace

DiskFileScanner::DiskFileScanner(const DiskFileMatcher &matcher, qsizetype pieceSize)
    : m_matcher(matcher), m_pieceSize(pieceSize), m_buffer(size_t(matcher.overlapBytes() + pieceSize))
{
}

DiskFileFindings DiskFileScanner::scan(const QByteArray &path, const DiskFileTimeRange &range,
                                       bool testContent, bool nameMatches)
{
    const FileHandle file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0)
        throw fileError(path, errno);
    struct stat info
    {
    };
    if (::fstat(file.fd(), &info) != 0)
        throw fileError(path, errno);
    DiskFileFindings findings;
    findings.lastWriteMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    findings.admitted = findings.lastWriteMs >= range.fromMs && findings.lastWriteMs < range.toMs;
    if (!findings.admitted)
        return findings;
    // The size known from the start spares the read that would only report the end of the file.
    qint64 remaining = info.st_size;

    char *buffer = m_buffer.data();
    const qsizetype overlap = m_matcher.overlapBytes();
    DiskFileDescription description;
    bool contentOpen = testContent && m_matcher.canMatchContent();
    bool contentMatches = false;
    bool textMode = false;

    bool first = true;
    std::optional<QStringDecoder> decoder;
    QString carriedText;
    qsizetype carried = 0;
    for (;;) {
        const qsizetype want = remaining > 0 && remaining < m_pieceSize ? qsizetype(remaining) : m_pieceSize;
        const qsizetype got = readFully(file.fd(), buffer + carried, want, path);
        remaining -= got;
        const bool atEnd = got < want || (want < m_pieceSize && remaining <= 0);
        qsizetype fresh = carried;
        qsizetype total = carried + got;
        if (first) {
            first = false;
            const ByteOrderMark mark = detectByteOrderMark(reinterpret_cast<unsigned char *>(buffer), total);
            fresh = mark.length;
            if (mark.decoded)
                decoder.emplace(*mark.decoded);
        }

        if (!decoder) {
            description.feed(buffer + fresh, total - fresh);
            if (contentOpen) {
                if (!textMode) {
                    const auto answer = m_matcher.findInUtf8(buffer, total);
                    contentMatches = answer == DiskFileMatcher::Utf8Answer::Match;
                    textMode = answer == DiskFileMatcher::Utf8Answer::NeedsText;
                }
                if (textMode)
                    contentMatches = m_matcher.containsInText(QString::fromUtf8(buffer, total));
                contentOpen = !contentMatches;
            }
        } else {
            const QString piece = decoder->decode(QByteArrayView(buffer + fresh, total - fresh));
            const QByteArray pieceBytes = piece.toUtf8();
            description.feed(pieceBytes.constData(), pieceBytes.size());
            if (contentOpen) {
                const QString text = carriedText + piece;
                contentMatches = m_matcher.containsInText(text);
                contentOpen = !contentMatches;
                carriedText = text.right(overlap);
            }
        }

        const bool hit = contentMatches || nameMatches;
        if (atEnd || (hit && description.isComplete()) || (!hit && !contentOpen))
            break;
        if (!decoder) {
            carried = std::min(overlap, total);
            std::memmove(buffer, buffer + total - carried, size_t(carried));
        } else {
            carried = 0;
        }
    }
    description.finish();
    findings.contentMatches = contentMatches;
    if (contentMatches || nameMatches)
        findings.description = description.text();
    return findings;
}

} // namespace search
