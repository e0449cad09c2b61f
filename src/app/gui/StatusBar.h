#pragma once

#include <QList>
#include <QStatusBar>

#include <functional>

class QLabel;

namespace app {

// A status bar of panels (the main window's StatusBar1 has three, designed 200, 600 and 300
// pixels wide). Each panel is a label named "StatusPanelN" so that the translation of the window
// can reach it. The first panel, which tells the outcome of commands, takes the room the others
// leave; the others are as wide as their texts up to their designed widths. A text longer than
// its panel ends in "…" and is shown whole in the panel's tool tip.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    // The whole text of the panel, also when the panel shows it shortened.
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    // A text built again after each language change (a count with its translated label), so that
    // a change of language re-translates it instead of leaving it in the old language. The text
    // stays until the next setPanelText of the panel.
    void setPanelText(int index, const std::function<QString()> &compose);
    QLabel *panel(int index) const;

private:
    QList<QLabel *> m_panels;
    QList<std::function<QString()>> m_composers;
};

} // namespace app
