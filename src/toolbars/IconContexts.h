#pragma once

#include <QString>
#include <QStringList>

namespace toolbars {

// The icon "libraries" a system icon reference can name: contexts of the freedesktop icon theme,
// each with its standard icon names as the freedesktop naming rules list them. An icon's index is
// its position in that list, which is compiled in and only ever appended to, so a stored
// reference names the same icon under every theme.
class IconContexts
{
public:
    // "actions", "apps", "categories", "devices", "emblems", "mimetypes", "places", "status".
    static QStringList names();
    // The standard names of a context (given as names() spells it, any case); empty when unknown.
    static QStringList iconNames(const QString &context);
    // The context a reference's library means: its file-name part (after the last "/" or "\")
    // matched against the contexts without regard to case. Empty for anything else, a Windows
    // library such as "shell32.dll" included: the text is never used as a path.
    static QString resolve(const QString &library);
};

} // namespace toolbars

namespace toolbars {

// The context of a reference's library (IconContexts::resolve): the "path" of an icon library here.
inline QString ResolveIconLibraryPath(const QString &library)
{
    return IconContexts::resolve(library);
}

} // namespace toolbars
