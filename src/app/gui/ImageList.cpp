#include "app/gui/ImageList.h"

#include <QDir>

// The images are compiled into the static GUI library; its resource must be registered by hand.
static void initImageResources()
{
    Q_INIT_RESOURCE(MainWindowIcons);
}

namespace app {

ImageList::ImageList()
{
    initImageResources();
    // Files are named "NN-name.png" with a 64-pixel "NN-name@2x.png" beside them for high-density
    // screens; NN is the image's index.
    const QDir folder(QStringLiteral(":/icons"));
    const QStringList files =
        folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (file.contains(QLatin1String("@2x")))
            continue;
        const int index = file.left(2).toInt();
        if (index != count())
            continue; // a gap in the numbering would shift every later image
        QIcon icon;
        icon.addFile(folder.filePath(file), QSize(32, 32));
        QString large = file;
        large.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
        if (folder.exists(large))
            icon.addFile(folder.filePath(large), QSize(64, 64));
        m_icons.append(icon);
    }
}

QIcon ImageList::icon(int index) const
{
    return isValidIndex(index) ? m_icons.at(index) : QIcon();
}

int ImageList::add(const QIcon &icon)
{
    m_icons.append(icon);
    return count() - 1;
}

} // namespace app
