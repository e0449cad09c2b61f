#include "app/gui/StatusBar.h"

#include "app/InterfaceLanguage.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace app {

namespace {

// A panel that keeps its whole text and shows as much of it as its width allows.
class StatusPanel : public QLabel
{
public:
    StatusPanel(int designedWidth, bool stretches, QWidget *parent)
        : QLabel(parent), m_designedWidth(designedWidth), m_stretches(stretches)
    {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setTextFormat(Qt::PlainText);
        // The width comes from the status bar's layout, not from the (possibly shortened) text.
        setSizePolicy(stretches ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
        setMinimumWidth(stretches ? designedWidth : 0);
    }

    QString wholeText() const { return m_whole; }

    void setWholeText(const QString &text)
    {
        m_whole = text;
        setToolTip(text);
        if (!m_stretches) {
            QLabel::setText(text);
            setFixedWidth(std::min(m_designedWidth, QLabel::sizeHint().width()));
        }
        showFitting();
    }

    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        showFitting();
    }

private:
    // A framed label indents its text by half an "x" unless told otherwise.
    int textIndent() const
    {
        if (indent() >= 0)
            return indent();
        return frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    }

    void showFitting()
    {
        const int room = contentsRect().width() - 2 * margin() - textIndent();
        QLabel::setText(fontMetrics().elidedText(m_whole, Qt::ElideRight, std::max(room, 0)));
    }

    QString m_whole;
    int m_designedWidth;
    bool m_stretches;
};

StatusPanel *panelOf(QLabel *label)
{
    return static_cast<StatusPanel *>(label);
}

} // namespace

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int i = 0; i < panelWidths.size(); ++i) {
        const bool first = i == 0;
        auto *label = new StatusPanel(panelWidths.at(i), first, this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        addPermanentWidget(label, first ? 1 : 0);
        m_panels.append(label);
        m_composers.append(std::function<QString()>());
    }
    connect(&languageChanges(), &LanguageChanges::changed, this, [this] {
        for (int i = 0; i < panelCount(); ++i) {
            if (m_composers.at(i))
                panelOf(m_panels.at(i))->setWholeText(m_composers.at(i)());
        }
    });
}

QString StatusBar::panelText(int index) const
{
    return index >= 0 && index < panelCount() ? panelOf(m_panels.at(index))->wholeText() : QString();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    if (index < 0 || index >= panelCount())
        return;
    m_composers[index] = {};
    panelOf(m_panels.at(index))->setWholeText(text);
}

void StatusBar::setPanelText(int index, const std::function<QString()> &compose)
{
    if (index < 0 || index >= panelCount() || !compose)
        return;
    m_composers[index] = compose;
    panelOf(m_panels.at(index))->setWholeText(compose());
}

QLabel *StatusBar::panel(int index) const
{
    return index >= 0 && index < panelCount() ? m_panels.at(index) : nullptr;
}

} // namespace app
