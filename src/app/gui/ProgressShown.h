#pragma once

#include <QProgressBar>

namespace app {

// ProgressBar1 from 0 to 100 for the lifetime of a long command; hidden again on every way out.
class ProgressShown
{
public:
    explicit ProgressShown(QProgressBar *bar) : m_bar(bar)
    {
        if (!m_bar)
            return;
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        m_bar->setVisible(true);
    }
    ~ProgressShown()
    {
        if (m_bar)
            m_bar->setVisible(false);
    }
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;

private:
    QProgressBar *m_bar;
};

} // namespace app
