#pragma once

#include <QString>
#include <QWidget>

namespace app {

// A control of a window built in code gets its design name, which keys its texts in the language
// files and lets tests find it, and where given its designed bounds.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class T> T *named(T *widget, const char *name, int left, int top, int width, int height)
{
    named(widget, name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace app
