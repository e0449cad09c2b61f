#include "app/gui/CommandBuilder.h"

#include "app/gui/CommandTable.h"
#include "app/gui/ImageList.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolBar>
#include <QToolButton>

namespace app {

namespace {

QString text(const char *designText)
{
    return QString::fromUtf8(designText);
}

void setImage(QAction *action, const ImageList &images, int index)
{
    action->setProperty(kImageIndexProperty, index);
    action->setIcon(images.icon(index));
}

void applyFlags(QAction *action, unsigned flags)
{
    if (flags & Checkable) {
        action->setCheckable(true);
        action->setChecked(flags & CheckedAtStart);
    }
    if (flags & DisabledAtStart)
        action->setEnabled(false);
    if (flags & HiddenAtStart)
        action->setVisible(false);
}

// Buttons stand side by side without gaps and separators are 8 pixels wide, so that the first
// toolbar's buttons fit the left panel as designed.
class ToolBarStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ToolBarSeparatorExtent:
            return 8;
        case PM_ToolBarItemSpacing:
        case PM_ToolBarItemMargin:
        case PM_ToolBarFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

} // namespace

void BuildMenus(QMainWindow *window, const ImageList &images, BuiltCommands &built)
{
    QMenuBar *bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto *popup = new QMenu(window);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    built.menus.insert(popup->objectName(), popup);

    for (const MenuEntry &entry : menuEntries()) {
        const QString parentName = QString::fromLatin1(entry.parent);
        QMenu *parentMenu = built.menus.value(parentName);
        const QString name = QString::fromLatin1(entry.name);
        QAction *action = nullptr;
        if (entry.flags & Submenu) {
            auto *menu = new QMenu(text(entry.caption), window);
            menu->setObjectName(name);
            menu->setToolTipsVisible(true);
            built.menus.insert(name, menu);
            action = menu->menuAction();
        } else if (entry.flags & Separator) {
            // The design writes separators as "-"; a separator with a text is drawn with it.
            action = new QAction(window);
            action->setSeparator(true);
        } else {
            action = new QAction(text(entry.caption), window);
        }
        action->setObjectName(name);
        if (entry.image >= 0)
            setImage(action, images, entry.image);
        applyFlags(action, entry.flags);
        if (parentMenu)
            parentMenu->addAction(action);
        else
            bar->addAction(action);
        built.actions.insert(name, action);
    }
}

QToolBar *BuildToolBar(QMainWindow *window, int number, const ImageList &images, BuiltCommands &built)
{
    auto *toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("ToolBar%1").arg(number));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *style = new ToolBarStyle;
    style->setParent(toolBar);
    toolBar->setStyle(style);

    for (const ToolButtonEntry &entry : toolButtonEntries()) {
        if (entry.toolbar != number)
            continue;
        const QString name = QString::fromLatin1(entry.name);
        auto *action = new QAction(window);
        action->setObjectName(name);
        if (entry.flags & Separator) {
            action->setSeparator(true);
        } else {
            action->setText(text(entry.hint));
            action->setToolTip(text(entry.hint));
            setImage(action, images, entry.image);
        }
        applyFlags(action, entry.flags);
        toolBar->addAction(action);
        if (QWidget *button = toolBar->widgetForAction(action)) {
            button->setObjectName(name);
            if (!(entry.flags & Separator))
                button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        }
        built.actions.insert(name, action);
    }
    return toolBar;
}

} // namespace app
