// The XML of a document's body: any bytes must end in text or in a DocumentError, and the text
// never holds more paragraph marks than the input has bytes.
#include "about/DocumentError.h"
#include "about/DocumentText.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QString text = about::DocumentXmlText(bytes);
        if (text.count(QLatin1Char('\r')) > bytes.size())
            __builtin_trap();
    } catch (const about::DocumentError &) {
    }
    return 0;
}
