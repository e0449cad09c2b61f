#include "toolbars/gui/SystemIcons.h"

#include "toolbars/IconContexts.h"
#include "toolbars/SystemIconSpec.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

namespace toolbars {

namespace {

// Whether the current theme has any of the contexts' standard names. hicolor, the base every theme
// falls back on and the theme Qt names where no desktop environment sets one, holds only the
// applications' own icons.
bool ThemeHasContextIcons()
{
    for (const QString &context : IconContexts::names()) {
        for (const QString &name : IconContexts::iconNames(context)) {
            if (QIcon::hasThemeIcon(name))
                return true;
        }
    }
    return false;
}

// The XDG icon folders join the theme search path, where Qt did not put them itself.
void AddXdgIconFolders()
{
    QStringList paths = QIcon::themeSearchPaths();
    const auto add = [&paths](const QString &path) {
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    };
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    add((dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome) +
        QStringLiteral("/icons"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        add(dir + QStringLiteral("/icons"));
    add(QDir::homePath() + QStringLiteral("/.icons"));
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
}

// The themes installed in the search path, each name once, in the order of the path.
QStringList InstalledThemes()
{
    QStringList themes;
    for (const QString &path : QIcon::themeSearchPaths()) {
        const QDir folder(path);
        for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!themes.contains(name) &&
                QFileInfo::exists(folder.filePath(name + QStringLiteral("/index.theme"))))
                themes.append(name);
        }
    }
    return themes;
}

} // namespace

void PrepareIconTheme()
{
    // The pickers call this for every icon: a theme is looked at once for each name and search
    // path it is used with.
    static QString checked;
    const auto state = [] { return QIcon::themeName() + u'\n' + QIcon::themeSearchPaths().join(u'\n'); };
    if (state() == checked)
        return;
    const QString current = QIcon::themeName();
    if (current.isEmpty() || !ThemeHasContextIcons()) {
        AddXdgIconFolders();
        QStringList candidates{QStringLiteral("Adwaita")};
        for (const QString &theme : InstalledThemes()) {
            if (theme != QLatin1String("hicolor") && theme != current && !candidates.contains(theme))
                candidates.append(theme);
        }
        bool found = false;
        for (const QString &candidate : candidates) {
            QIcon::setThemeName(candidate);
            if (ThemeHasContextIcons()) {
                found = true;
                break;
            }
        }
        // No installed theme has them: the desktop's stays, and the pickers list nothing.
        if (!found)
            QIcon::setThemeName(current.isEmpty() ? QStringLiteral("Adwaita") : current);
    }
    checked = state();
}

QIcon ExtractSystemIcon(const QString &library, int index)
{
    PrepareIconTheme();
    const QStringList names = IconContexts::iconNames(ResolveIconLibraryPath(library));
    if (index < 0 || index >= names.size() || !QIcon::hasThemeIcon(names[index]))
        return {};
    return QIcon::fromTheme(names[index]);
}

QIcon LoadSystemIcon(const QString &spec)
{
    const SystemIconSpec parsed = ParseSystemIconSpec(spec);
    return parsed.valid ? ExtractSystemIcon(parsed.library, parsed.index) : QIcon();
}

QIcon LoadToolIcon(const QString &iconText)
{
    const QString text = iconText.trimmed();
    if (text.isEmpty())
        return {};
    if (IsSystemIconSpec(text))
        return LoadSystemIcon(text);
    if (!QFileInfo(text).isFile())
        return {};
    // Every image of an .ico file, so each size draws from its own picture.
    QIcon icon;
    QImageReader reader(text);
    for (int i = 0; i < 64; ++i) {
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
        if (!reader.jumpToNextImage())
            break;
    }
    return icon;
}

} // namespace toolbars
