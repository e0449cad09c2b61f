#include "app/gui/TranslateSpaced.h"

#include "app/Translation.h"

namespace app {

QString TranslateSpaced(const QString &source)
{
    qsizetype begin = 0;
    qsizetype end = source.size();
    while (begin < end && source.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && source.at(end - 1).unicode() <= 0x20)
        --end;
    const QString core = source.mid(begin, end - begin);
    return source.left(begin) + Translate(core) + source.mid(end);
}

} // namespace app
