#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

namespace app {

// A status bar of fixed panels (the main window's StatusBar1 has three: 200, 600 and 300 pixels
// wide). Each panel is a label named "StatusPanelN" so that the
// translation of the window can reach it.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QLabel *panel(int index) const;

private:
    QList<QLabel *> m_panels;
};

} // namespace app
