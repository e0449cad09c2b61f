#include "search/SqlLabel.h"

#include "app/Translation.h"
#include "db/SqlText.h"

namespace search {

QString TranslatedLabel(const QString &label)
{
    const QChar blank = QLatin1Char(' ');
    qsizetype begin = 0;
    qsizetype end = label.size();
    while (begin < end && label.at(begin) == blank)
        ++begin;
    while (end > begin && label.at(end - 1) == blank)
        --end;
    const QString words = label.mid(begin, end - begin);
    const QString translated = words.isEmpty() ? words : app::Translate(words);
    return label.left(begin) + translated + label.mid(end);
}

QString SqlLabel(const QString &label)
{
    return db::sqlLiteral(TranslatedLabel(label));
}

} // namespace search
