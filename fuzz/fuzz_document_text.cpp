// The update history is a .docx that anyone may replace: any bytes must end in text or in a
// DocumentError, within the limits.
#include "about/DocumentError.h"
#include "about/DocumentText.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    about::DocumentLimits limits;
    limits.documentXmlBytes = 1024 * 1024;
    try {
        about::ReadDocumentText(bytes, limits);
    } catch (const about::DocumentError &) {
    }
    return 0;
}
