#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace testsupport {

// Builds .docx files in memory for tests, so that no document comes from anywhere else.

// A ZIP archive (deflated entries) holding the given entries in order.
QByteArray ZipArchive(const QList<QPair<QByteArray, QByteArray>> &entries);

// A minimal .docx ([Content_Types].xml, _rels/.rels, word/document.xml) with this document.xml.
QByteArray DocxFromDocumentXml(const QByteArray &documentXml);

// A document.xml whose body holds one paragraph per text (XML special characters escaped).
QByteArray DocumentXmlFromParagraphs(const QStringList &paragraphs);
QByteArray DocxFromParagraphs(const QStringList &paragraphs);

} // namespace testsupport
