#include "toolbars/gui/ToolbarSettings.h"

#include <QAction>
#include <QToolBar>

namespace toolbars {

QList<ToolbarButtonState> ToolbarState(const QToolBar *toolBar)
{
    QList<ToolbarButtonState> state;
    const QList<QAction *> actions = toolBar->actions();
    for (const QAction *action : actions)
        state.append({action->objectName(), action->isSeparator(), action->isVisible()});
    return state;
}

void SetToolbarState(QToolBar *toolBar, const QList<ToolbarButtonState> &state)
{
    const QList<QAction *> actions = toolBar->actions();
    for (qsizetype i = 0; i < actions.size() && i < state.size(); ++i)
        actions[i]->setVisible(state[i].visible);
}

void InitToolbarSettings(QToolBar *toolBar, app::IniFile &settings)
{
    InitToolbarSettings(ToolbarState(toolBar), settings);
}

void ApplyToolbarSettings(QToolBar *toolBar, const app::IniFile &settings)
{
    QList<ToolbarButtonState> state = ToolbarState(toolBar);
    ApplyToolbarSettings(state, settings);
    SetToolbarState(toolBar, state);
}

void NormalizeToolbarSeparators(QToolBar *toolBar)
{
    QList<ToolbarButtonState> state = ToolbarState(toolBar);
    NormalizeSeparators(state);
    SetToolbarState(toolBar, state);
}

} // namespace toolbars
