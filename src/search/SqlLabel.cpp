#include "search/SqlLabel.h"

#include "app/Translation.h"

namespace search {

QString SqlLabel(const QString &label)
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
    QString text = label.left(begin) + translated + label.mid(end);
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("N'") + text + QLatin1Char('\'');
}

} // namespace search
