#include "view/InformationLabels.h"

namespace view {

QStringList InformationLabels(const app::TranslationDictionary &dictionary)
{
    QStringList labels;
    for (auto entry = dictionary.constBegin(); entry != dictionary.constEnd(); ++entry) {
        const QString &text = entry.value();
        // A single word ("last", "Table") may as well be SQL in the pane; it is left to the rules.
        if (text.contains(QLatin1Char(' ')) || text.endsWith(QLatin1Char(':')))
            labels.append(text);
    }
    return labels;
}

} // namespace view
