#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace app {

class ImageList;

// The actions and menus created from the design tables, by object name.
struct BuiltCommands
{
    QHash<QString, QAction *> actions;
    QHash<QString, QMenu *> menus;
};

// Name of the dynamic property that holds an action's index in the shared image list.
inline constexpr char kImageIndexProperty[] = "imageIndex";

// Size of a tool button of the two toolbars.
inline constexpr int kToolButtonWidth = 39;
inline constexpr int kToolButtonHeight = 38;

// Creates the menu bar "MainMenu1" of `window` and the pop-up menu "PopupMenu1" from the menu
// table. Every action and menu is a child of `window`.
void BuildMenus(QMainWindow *window, const ImageList &images, BuiltCommands &built);

// Creates ToolBar1 or ToolBar2 with its designed buttons; the toolbar is a child of `window`.
QToolBar *BuildToolBar(QMainWindow *window, int number, const ImageList &images, BuiltCommands &built);

} // namespace app
