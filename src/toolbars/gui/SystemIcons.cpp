#include "toolbars/gui/SystemIcons.h"

#include "toolbars/IconContexts.h"
#include "toolbars/SystemIconSpec.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

namespace toolbars {

void PrepareIconTheme()
{
    if (!QIcon::themeName().isEmpty())
        return;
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
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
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
