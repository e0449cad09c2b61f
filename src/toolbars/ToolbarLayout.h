#pragma once

#include <QList>
#include <QString>

namespace app {
class IniFile;
}

namespace toolbars {

// The key under which section TOOLBAR of the main settings file stores a button's visibility.
// Designed buttons use their component names (ToolButton1, tbNote, …); the buttons of user tools
// use their tool identifiers, which all start with kUserToolKeyPrefix — a prefix no designed
// button has, so the two kinds of key never collide.
inline constexpr char kToolbarSection[] = "TOOLBAR";
inline constexpr char kUserToolKeyPrefix[] = "USERBTN_";

// One button of a toolbar as the layout sees it, in toolbar order.
struct ToolbarButtonState
{
    QString key;
    bool separator = false;
    bool visible = true;
};

// Makes each separator visible exactly when some visible non-separator button stands before it
// and some after it. Separators between the same two visible buttons all stay visible.
void NormalizeSeparators(QList<ToolbarButtonState> &buttons);

// Whether TOOLBAR/key (default 1) asks for the button to be shown: any non-zero value does.
bool IsShownBySettings(const app::IniFile &settings, const QString &key);

// Writes the current visibility (1 or 0) of every non-separator button that has no key yet.
void InitToolbarSettings(const QList<ToolbarButtonState> &buttons, app::IniFile &settings);

// Shows every non-separator button exactly when its key asks for it, then normalises separators.
void ApplyToolbarSettings(QList<ToolbarButtonState> &buttons, const app::IniFile &settings);

} // namespace toolbars
