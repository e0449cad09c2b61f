#pragma once

#include <QList>
#include <QString>

namespace app {
class IniDocument;
}

namespace toolbars {

inline constexpr char kUserToolbarSection[] = "USER_TOOLBAR";

enum TUserToolMode { utmResult, utmCommand };

// One user tool as the main settings file defines it: section "USERBTN_n" with its TOOLBAR key.
struct TUserToolItem
{
    QString ID; // "USERBTN_" + n: the section name and the TOOLBAR key
    QString Hint;
    QString IconFile; // an icon file path or a system icon reference
    QString SQLFile;
    TUserToolMode Mode = utmResult;
    bool Visible = true;
    bool HasToolbarKey = false; // whether TOOLBAR/ID existed when read
};

// "COMMAND" in any case runs as a command; anything else (also nothing) shows a result.
TUserToolMode ParseUserToolMode(const QString &text);
QString UserToolModeText(TUserToolMode mode);

// The tools of USERBTN_1 … USERBTN_Count in order, skipping sections whose Hint is blank. Only
// the sections the document holds are visited: a hand-edited Count of two thousand million costs
// nothing more than the sections present.
QList<TUserToolItem> ReadUserTools(const app::IniDocument &settings);

// Writes TOOLBAR/ID = 1 for every tool that has no such key yet; true when something changed.
bool AddMissingToolbarKeys(app::IniDocument &settings, const QList<TUserToolItem> &tools);

// Replaces every user tool definition of the document by `tools` in their order, renumbering
// their IDs from USERBTN_1: the old sections and TOOLBAR keys up to the old Count go, Count is
// the new number, each tool gets its section and its TOOLBAR key (1 shown, 0 hidden).
void WriteUserTools(app::IniDocument &settings, QList<TUserToolItem> &tools);

} // namespace toolbars
