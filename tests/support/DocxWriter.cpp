#include "support/DocxWriter.h"

#include <stdexcept>
#include <zip.h>

namespace testsupport {

QByteArray ZipArchive(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer);
        throw std::runtime_error("cannot create an archive in memory");
    }
    // The buffer outlives zip_close, which writes the archive into it.
    zip_source_keep(buffer);
    for (const auto &[name, bytes] : entries) {
        // libzip reads the data at zip_close; the list entries live until then.
        zip_source_t *data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!data || zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            zip_discard(archive);
            zip_source_free(buffer);
            throw std::runtime_error("cannot add an archive entry");
        }
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("cannot write the archive");
    }

    QByteArray result;
    zip_stat_t stat;
    if (zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            result.resize(qsizetype(stat.size));
            const zip_int64_t read = zip_source_read(buffer, result.data(), stat.size);
            result.resize(read < 0 ? 0 : qsizetype(read));
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (result.isEmpty())
        throw std::runtime_error("cannot read the archive back");
    return result;
}

QByteArray DocxFromDocumentXml(const QByteArray &documentXml)
{
    static const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "</Relationships>";
    return ZipArchive(
        {{"[Content_Types].xml", contentTypes}, {"_rels/.rels", rels}, {"word/document.xml", documentXml}});
}

QByteArray DocumentXmlFromParagraphs(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &paragraph : paragraphs)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + paragraph.toHtmlEscaped().toUtf8() +
                "</w:t></w:r></w:p>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

QByteArray DocxFromParagraphs(const QStringList &paragraphs)
{
    return DocxFromDocumentXml(DocumentXmlFromParagraphs(paragraphs));
}

} // namespace testsupport
