#pragma once

#include <QByteArray>
#include <QString>

namespace about {

// Upper bounds for reading a .docx, which comes from outside the program. Both are counted in
// bytes actually read or inflated, never taken from sizes the archive declares.
struct DocumentLimits
{
    qint64 fileBytes = qint64(64) * 1024 * 1024;
    qint64 documentXmlBytes = qint64(32) * 1024 * 1024;
};

// The main text of a WordprocessingML body (the part word/document.xml) as the word processor
// gives it: every paragraph of the body, those in table cells included, in document order, each
// ended by CR; text runs as they are, a tab as TAB, a manual line break as LF. Deleted revisions,
// field codes and text boxes are not part of it. Elements are matched by namespace and local
// name, so any prefix works. Throws DocumentError for malformed XML and for any DTD (a .docx never
// carries one; refusing it also rules out entity expansion).
QString DocumentXmlText(const QByteArray &xml);

// The main text of a .docx held in memory: the archive is read from the buffer (nothing touches
// the disk) and its word/document.xml, inflated up to limits.documentXmlBytes, goes to
// DocumentXmlText. Throws DocumentError when the bytes are not a ZIP archive, the part is missing
// or too large, or the archive is damaged.
QString ReadDocumentText(const QByteArray &docx, const DocumentLimits &limits = {});

// Reads the file (at most limits.fileBytes) and returns ReadDocumentText of it. Every
// DocumentError names the file.
QString ReadDocumentFile(const QString &path, const DocumentLimits &limits = {});

} // namespace about
