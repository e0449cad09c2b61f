#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace app {

// Fills the Language menu with one radio item per "lang_*.txt" file in the executable's folder
// (sorted by the captions shown; the name is matched without regard to case). Each
// item shows LanguageDisplayName of its file, has the file's full path as its hint and calls
// onSelect when clicked. Without files the menu holds one disabled "(no language files found)".
void BuildLanguageMenu(QMenu *language1, const std::function<void(QAction *)> &onSelect);

// Checks the items whose hint names the language file (without regard to case), unchecks the rest.
void CheckLanguageItem(QMenu *language1, const QString &languageFile);

} // namespace app
