#pragma once

#include <QIcon>
#include <QList>

namespace app {

// The one list of images shared by the menus and the two toolbars. Commands refer to images by
// index (the profile items of the "Server" menu use image 2, the view toggle 16 and 17), so the
// built-in images keep fixed positions; images added at run time (user tool icons) follow them.
class ImageList
{
public:
    ImageList();

    int count() const { return static_cast<int>(m_icons.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    // An empty icon for an index outside the list.
    QIcon icon(int index) const;
    // Appends an image and returns its index.
    int add(const QIcon &icon);

    static constexpr int kServerProfileImage = 2;
    static constexpr int kTableViewImage = 16;
    static constexpr int kTextViewImage = 17;

private:
    QList<QIcon> m_icons;
};

} // namespace app
