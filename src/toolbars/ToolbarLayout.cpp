#include "toolbars/ToolbarLayout.h"

#include "app/IniFile.h"

namespace toolbars {

namespace {

QString section()
{
    return QString::fromLatin1(kToolbarSection);
}

} // namespace

void NormalizeSeparators(QList<ToolbarButtonState> &buttons)
{
    const qsizetype count = buttons.size();
    // visibleAfter[i]: some visible non-separator button stands after position i.
    QList<bool> visibleAfter(count, false);
    bool seen = false;
    for (qsizetype i = count - 1; i >= 0; --i) {
        visibleAfter[i] = seen;
        if (!buttons[i].separator && buttons[i].visible)
            seen = true;
    }
    bool visibleBefore = false;
    for (qsizetype i = 0; i < count; ++i) {
        ToolbarButtonState &button = buttons[i];
        if (button.separator)
            button.visible = visibleBefore && visibleAfter[i];
        else if (button.visible)
            visibleBefore = true;
    }
}

bool IsShownBySettings(const app::IniFile &settings, const QString &key)
{
    return settings.readInteger(section(), key, 1) != 0;
}

void InitToolbarSettings(const QList<ToolbarButtonState> &buttons, app::IniFile &settings)
{
    for (const ToolbarButtonState &button : buttons) {
        if (button.separator || settings.keyExists(section(), button.key))
            continue;
        settings.writeInteger(section(), button.key, button.visible ? 1 : 0);
    }
}

void ApplyToolbarSettings(QList<ToolbarButtonState> &buttons, const app::IniFile &settings)
{
    for (ToolbarButtonState &button : buttons)
        if (!button.separator)
            button.visible = IsShownBySettings(settings, button.key);
    NormalizeSeparators(buttons);
}

} // namespace toolbars
