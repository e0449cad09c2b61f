#include "about/DocumentText.h"

#include "about/DocumentError.h"
#include "app/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QXmlStreamReader>

#include <memory>
#include <zip.h>

namespace about {

using app::Translate;

namespace {

bool isWordNamespace(QStringView uri)
{
    // Transitional WordprocessingML, as written by every current word processor, and the strict
    // form of the same standard.
    return uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// Subtrees whose text is not part of the document's main text: deleted revisions, field codes
// (the field's result stays) and text boxes.
bool isSkippedElement(QStringView name)
{
    return name == u"del" || name == u"delText" || name == u"instrText" || name == u"delInstrText" ||
           name == u"txbxContent";
}

struct ArchiveDeleter
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryDeleter
{
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};

QString damaged()
{
    return Translate(QString::fromUtf8("архив документа повреждён или зашифрован"));
}

} // namespace

QString DocumentXmlText(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QString text;
    // Word elements open around the current token, by local name (empty for other namespaces).
    QList<QString> open;
    int bodyDepth = 0;    // > 0 inside w:body
    int skippedDepth = 0; // > 0 inside a subtree left out
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw DocumentError(Translate(
                QString::fromUtf8("документ содержит объявление DTD, какого в документах .docx не бывает")));
        case QXmlStreamReader::StartElement: {
            const QString name =
                isWordNamespace(reader.namespaceUri()) ? reader.name().toString() : QString();
            const bool inRun = !open.isEmpty() && open.constLast() == u"r";
            open.append(name);
            if (name.isEmpty())
                break;
            if (name == u"body")
                ++bodyDepth;
            if (bodyDepth == 0)
                break;
            if (skippedDepth > 0 || isSkippedElement(name)) {
                ++skippedDepth;
                break;
            }
            // Tab stops of paragraph properties are w:tab too; only a tab inside a run is text.
            if (inRun && name == u"tab")
                text += QLatin1Char('\t');
            else if (inRun && (name == u"br" || name == u"cr"))
                text += QLatin1Char('\n');
            else if (inRun && name == u"t")
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (reader.isEndElement()) // readElementText consumed the end of w:t
                open.removeLast();
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = open.isEmpty() ? QString() : open.takeLast();
            if (name.isEmpty() || bodyDepth == 0)
                break;
            if (skippedDepth > 0) {
                --skippedDepth;
                break;
            }
            if (name == u"p")
                text += QLatin1Char('\r');
            else if (name == u"body")
                --bodyDepth;
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        throw DocumentError(Translate(QString::fromUtf8("ошибка XML в строке ")) +
                            QString::number(reader.lineNumber()) + QStringLiteral(": ") +
                            reader.errorString());
    return text;
}

QString ReadDocumentText(const QByteArray &docx, const DocumentLimits &limits)
{
    const QString notDocx =
        Translate(QString::fromUtf8("файл не является документом .docx (архивом ZIP) или повреждён"));
    // libzip takes an empty buffer for an empty archive; an empty file is no document either.
    if (docx.isEmpty())
        throw DocumentError(notDocx);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(docx.constData(), zip_uint64_t(docx.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw DocumentError(damaged());
    }
    std::unique_ptr<zip_t, ArchiveDeleter> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source); // the archive did not take it over
        throw DocumentError(notDocx);
    }

    const zip_int64_t index = zip_name_locate(archive.get(), "word/document.xml", ZIP_FL_NOCASE);
    if (index < 0)
        throw DocumentError(Translate(QString::fromUtf8("в архиве документа нет части word/document.xml")));
    std::unique_ptr<zip_file_t, EntryDeleter> entry(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!entry)
        throw DocumentError(damaged());

    // The size the archive declares is not trusted: the part is inflated in chunks and refused as
    // soon as it passes the limit, so a highly compressed part stops there.
    QByteArray xml;
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk, sizeof chunk);
        if (read < 0)
            throw DocumentError(damaged());
        if (read == 0)
            break;
        if (xml.size() + read > limits.documentXmlBytes)
            throw DocumentError(
                Translate(QString::fromUtf8("часть word/document.xml больше допустимого размера (байт): ")) +
                QString::number(limits.documentXmlBytes));
        xml.append(chunk, qsizetype(read));
    }
    return DocumentXmlText(xml);
}

QString ReadDocumentFile(const QString &path, const DocumentLimits &limits)
{
    const QString prefix = Translate(QString::fromUtf8("Не удалось прочитать документ")) +
                           QStringLiteral(" \"") + QDir::toNativeSeparators(path) + QStringLiteral("\": ");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocumentError(prefix + file.errorString());
    // One byte past the limit tells a file at the limit from a larger one, whatever size the file
    // system reports.
    const QByteArray bytes = file.read(limits.fileBytes + 1);
    if (bytes.size() > limits.fileBytes)
        throw DocumentError(prefix +
                            Translate(QString::fromUtf8("файл больше допустимого размера (байт): ")) +
                            QString::number(limits.fileBytes));
    try {
        return ReadDocumentText(bytes, limits);
    } catch (const DocumentError &error) {
        throw DocumentError(prefix + error.message());
    }
}

} // namespace about
