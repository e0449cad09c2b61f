#pragma once

#include <span>

namespace app {

// Flags of a menu item or tool button in the design tables.
enum CommandFlag : unsigned {
    Separator = 1u << 0,
    Submenu = 1u << 1,
    // Disabled by the design until a suitable result is selected; the owning command enables it.
    DisabledAtStart = 1u << 2,
    Checkable = 1u << 3,
    CheckedAtStart = 1u << 4,
    HiddenAtStart = 1u << 5,
};

// One item of the main menu or of the result grid's pop-up menu, in menu order. `parent` is the
// object name of the menu that holds it ("MainMenu1" for the menu bar, "PopupMenu1" for the
// grid's pop-up menu). Texts are the Russian design texts (keys of the language files).
struct MenuEntry
{
    const char *parent;
    const char *name; // nullptr for an unnamed separator
    const char *caption;
    int image; // index in the shared image list, -1 for none
    unsigned flags;
};

// One designed button of ToolBar1 or ToolBar2, in toolbar order.
struct ToolButtonEntry
{
    int toolbar; // 1 or 2
    const char *name;
    const char *hint;
    int image;
    unsigned flags;
};

std::span<const MenuEntry> menuEntries();
std::span<const ToolButtonEntry> toolButtonEntries();

} // namespace app
