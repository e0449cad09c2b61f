#include "app/gui/StatusBar.h"

#include <QLabel>

namespace app {

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int i = 0; i < panelWidths.size(); ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        const bool last = i == panelWidths.size() - 1;
        if (last)
            label->setMinimumWidth(panelWidths.at(i));
        else
            label->setFixedWidth(panelWidths.at(i));
        addPermanentWidget(label, last ? 1 : 0);
        m_panels.append(label);
    }
}

QString StatusBar::panelText(int index) const
{
    return index >= 0 && index < panelCount() ? m_panels.at(index)->text() : QString();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    if (index < 0 || index >= panelCount())
        return;
    m_panels.at(index)->setText(text);
    m_panels.at(index)->setToolTip(text);
}

QLabel *StatusBar::panel(int index) const
{
    return index >= 0 && index < panelCount() ? m_panels.at(index) : nullptr;
}

} // namespace app
