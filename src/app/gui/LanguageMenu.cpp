#include "app/gui/LanguageMenu.h"

#include "app/AppPaths.h"
#include "app/LanguageNames.h"

#include <QActionGroup>
#include <QCollator>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>

namespace app {

void BuildLanguageMenu(QMenu *language1, const std::function<void(QAction *)> &onSelect)
{
    language1->clear();
    const QDir folder(AppPaths::executableFolder());
    static const QRegularExpression pattern(QStringLiteral("^lang_.*\\.txt$"), QRegularExpression::CaseInsensitiveOption);
    auto *group = new QActionGroup(language1);
    group->setExclusive(true);
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    names.removeIf([](const QString &name) { return !pattern.match(name).hasMatch(); });
    // By the name the user reads, not by the file's: "Deutsch" before "English" before "Français".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(LanguageDisplayName(a), LanguageDisplayName(b)) < 0;
    });
    for (const QString &name : names) {
        QAction *item = language1->addAction(LanguageDisplayName(name));
        item->setToolTip(folder.filePath(name));
        item->setCheckable(true);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, language1, [item, onSelect] { onSelect(item); });
    }
    if (language1->actions().isEmpty()) {
        QAction *none = language1->addAction(QStringLiteral("(no language files found)"));
        none->setEnabled(false);
    }
}

void CheckLanguageItem(QMenu *language1, const QString &languageFile)
{
    const QList<QAction *> items = language1->actions();
    for (QAction *item : items) {
        if (item->isCheckable())
            item->setChecked(item->toolTip().compare(languageFile, Qt::CaseInsensitive) == 0);
    }
}

} // namespace app
