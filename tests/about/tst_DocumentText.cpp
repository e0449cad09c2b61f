#include "about/DocumentError.h"
#include "about/DocumentText.h"
#include "app/Translation.h"
#include "support/DocxWriter.h"
#include "support/TemporaryProgramFolder.h"

#include <QStringEncoder>
#include <QtTest>

namespace {

const QByteArray wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QByteArray document(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" +
           wordNamespace + "\" xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" + body +
           "</w:body></w:document>";
}

QByteArray run(const QByteArray &text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

QString messageOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const about::DocumentError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

class TestDocumentText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { app::translationDictionary().clear(); }

    void mainText_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");

        QTest::newRow("paragraphs") << document("<w:p>" + run("One &amp; ") + run("two") +
                                                "</w:p><w:p/><w:p>" + run("Три") + "</w:p>")
                                    << QString::fromUtf8("One & two\r\rТри\r");
        QTest::newRow("table") << document("<w:p>" + run("before") +
                                           "</w:p><w:tbl><w:tblPr/><w:tr><w:tc><w:p>" + run("a") +
                                           "</w:p></w:tc><w:tc><w:p>" + run("b") + "</w:p><w:p>" + run("c") +
                                           "</w:p></w:tc></w:tr></w:tbl><w:p>" + run("after") + "</w:p>")
                               << QStringLiteral("before\ra\rb\rc\rafter\r");
        // Tab stops in the paragraph properties are no text.
        QTest::newRow("tab and breaks") << document("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" "
                                                    "w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>a</w:t>"
                                                    "<w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br "
                                                    "w:type=\"page\"/><w:t>d</w:t><w:cr/></w:r></w:p>")
                                        << QStringLiteral("a\tb\nc\nd\n\r");
        QTest::newRow("deleted text")
            << document("<w:p>" + run("kept") +
                        "<w:del w:id=\"1\" w:author=\"x\"><w:r><w:delText>gone</w:delText>"
                        "<w:tab/></w:r></w:del><w:ins w:id=\"2\" w:author=\"x\">" +
                        run(" added") + "</w:ins></w:p>")
            << QStringLiteral("kept added\r");
        QTest::newRow("field code left out, result kept")
            << document("<w:p>" + run("Page ") +
                        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                        run("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>")
            << QStringLiteral("Page 7\r");
        QTest::newRow("text box")
            << document("<w:p>" + run("main") + "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p>" +
                        run("boxed") + "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>")
            << QStringLiteral("main\r");
        // Any prefix, or none, names the same namespace; a "t" of another namespace is no text.
        QTest::newRow("other prefixes")
            << QByteArray("<x:document xmlns:x=\"" + wordNamespace +
                          "\" xmlns:o=\"urn:other\"><x:body><x:p><x:r>"
                          "<x:t>ok</x:t><o:t>foreign</o:t></x:r></x:p><p xmlns=\"" +
                          wordNamespace + "\"><r><t>default</t></r></p></x:body></x:document>")
            << QStringLiteral("ok\rdefault\r");
        // Text outside the body (here a w:t directly in the document) is not part of the main text.
        QTest::newRow("outside the body") << QByteArray("<w:document xmlns:w=\"" + wordNamespace +
                                                        "\"><w:r><w:t>x</w:t></w:r><w:body><w:p>" +
                                                        run("in") + "</w:p></w:body></w:document>")
                                          << QStringLiteral("in\r");

        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        const QString text = QString::fromUtf8(document("<w:p>" + run("Версия 2") + "</w:p>"))
                                 .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
        QTest::newRow("UTF-16") << QByteArray(utf16(text)) << QString::fromUtf8("Версия 2\r");
    }

    void mainText()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        QCOMPARE(about::DocumentXmlText(xml), expected);
        // The same through an archive.
        QCOMPARE(about::ReadDocumentText(testsupport::DocxFromDocumentXml(xml)), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("docx");
        QTest::addColumn<QString>("message");

        const QByteArray good =
            testsupport::DocxFromParagraphs({QStringLiteral("one"), QStringLiteral("two")});
        const QString notZip =
            QString::fromUtf8("файл не является документом .docx (архивом ZIP) или повреждён");
        QTest::newRow("empty") << QByteArray() << notZip;
        QTest::newRow("old binary document")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(600, '\0')) << notZip;
        QTest::newRow("truncated archive") << good.left(good.size() - 30) << notZip;

        QByteArray corrupted = good;
        const qsizetype data = corrupted.indexOf("word/document.xml") + 17;
        for (qsizetype i = data + 4; i < data + 24; ++i)
            corrupted[i] = char(0xFF);
        QTest::newRow("damaged entry data")
            << corrupted << QString::fromUtf8("архив документа повреждён или зашифрован");

        QTest::newRow("no document.xml")
            << testsupport::ZipArchive({{"word/styles.xml", "<styles/>"}})
            << QString::fromUtf8("в архиве документа нет части word/document.xml");
        QTest::newRow("malformed XML")
            << testsupport::DocxFromDocumentXml("<?xml version=\"1.0\"?>\n<w:document xmlns:w=\"" +
                                                wordNamespace + "\">\n<w:body><w:p>\n</w:body></w:document>")
            << QString::fromUtf8("ошибка XML в строке 4: ");
        // Nested entities that would expand to gigabytes: refused at the DTD, before any expansion.
        QByteArray entities = "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
        for (char level = 'b'; level <= 'j'; ++level) {
            const QByteArray previous = "&" + QByteArray(1, char(level - 1)) + ";";
            entities += "<!ENTITY " + QByteArray(1, level) + " \"" + previous.repeated(10) + "\">";
        }
        entities += "]>";
        QTest::newRow("DTD with nested entities")
            << testsupport::DocxFromDocumentXml("<?xml version=\"1.0\"?>\n" + entities +
                                                "<w:document xmlns:w=\"" + wordNamespace +
                                                "\"><w:body><w:p><w:r><w:t>&j;</w:t></w:r></w:p>"
                                                "</w:body></w:document>")
            << QString::fromUtf8("документ содержит объявление DTD");
        // Highly compressible: a few kilobytes in the archive, stopped at the limit while inflating.
        QTest::newRow("document.xml past the limit")
            << testsupport::DocxFromParagraphs({QString(200000, QLatin1Char(' '))})
            << QString::fromUtf8("часть word/document.xml больше допустимого размера (байт): 100000");
    }

    void failures()
    {
        QFETCH(QByteArray, docx);
        QFETCH(QString, message);
        about::DocumentLimits limits;
        limits.documentXmlBytes = 100000;
        const QString shown = messageOf([&] { about::ReadDocumentText(docx, limits); });
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
    }

    void messagesAreTranslated()
    {
        app::translationDictionary().insert(
            QString::fromUtf8("в архиве документа нет части word/document.xml"),
            QStringLiteral("the archive has no word/document.xml"));
        QCOMPARE(messageOf([] {
                     about::ReadDocumentText(testsupport::ZipArchive({{"a.xml", "<a/>"}}));
                 }),
                 QStringLiteral("the archive has no word/document.xml"));
    }

    void fileMessagesNameTheFile()
    {
        testsupport::TemporaryProgramFolder folder;
        const QByteArray docx = testsupport::DocxFromParagraphs({QStringLiteral("text")});
        const QString path = folder.writeFile(QStringLiteral("history.docx"), docx);
        about::DocumentLimits limits;
        limits.fileBytes = docx.size();
        QCOMPARE(about::ReadDocumentFile(path, limits), QStringLiteral("text\r")); // exactly at the limit

        const QString prefix =
            QString::fromUtf8("Не удалось прочитать документ \"") + path + QStringLiteral("\": ");
        limits.fileBytes = docx.size() - 1;
        QCOMPARE(messageOf([&] { about::ReadDocumentFile(path, limits); }),
                 prefix + QString::fromUtf8("файл больше допустимого размера (байт): ") +
                     QString::number(docx.size() - 1));

        folder.writeFile(QStringLiteral("history.docx"), "plain text");
        QCOMPARE(messageOf([&] { about::ReadDocumentFile(path); }),
                 prefix + QString::fromUtf8("файл не является документом .docx (архивом ZIP) или повреждён"));
    }
};

QTEST_MAIN(TestDocumentText)
#include "tst_DocumentText.moc"
