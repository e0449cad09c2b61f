#pragma once

#include "toolbars/ToolbarLayout.h"

class QToolBar;

namespace toolbars {

// The layout state of a toolbar: every action in order, keyed by its object name.
QList<ToolbarButtonState> ToolbarState(const QToolBar *toolBar);
// Shows or hides the toolbar's actions as the state says (matched by position).
void SetToolbarState(QToolBar *toolBar, const QList<ToolbarButtonState> &state);

void InitToolbarSettings(QToolBar *toolBar, app::IniFile &settings);
void ApplyToolbarSettings(QToolBar *toolBar, const app::IniFile &settings);
void NormalizeToolbarSeparators(QToolBar *toolBar);

} // namespace toolbars
