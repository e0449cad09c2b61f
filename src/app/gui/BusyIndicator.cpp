#include "app/gui/BusyIndicator.h"

#include "app/Translation.h"
#include "db/ServerRunner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace app {

BusyIndicator::BusyIndicator(db::ServerRunner &runner, QWidget *watchedWindow, QWidget *parent)
    : QWidget(parent), m_watched(watchedWindow), m_button(new QPushButton(this)),
      m_elapsed(new QLabel(this))
{
    setObjectName(QStringLiteral("BusyIndicator"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_elapsed);
    m_button->setFocusPolicy(Qt::NoFocus);
    // The pointer keeps its arrow over the button while the rest of the window is busy.
    m_button->setCursor(Qt::ArrowCursor);
    m_elapsed->setTextFormat(Qt::PlainText);
    setVisible(false);

    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(showDelay);
    m_tick.setInterval(250);
    // Hiding waits for the command to return to the event loop: its next step keeps the state.
    m_end.setSingleShot(true);
    m_end.setInterval(0);
    connect(&m_showTimer, &QTimer::timeout, this, &BusyIndicator::showBusy);
    connect(&m_tick, &QTimer::timeout, this, &BusyIndicator::updateElapsed);
    connect(&m_end, &QTimer::timeout, this, &BusyIndicator::endBusy);
    connect(m_button, &QPushButton::clicked, this, &BusyIndicator::cancelRunning);
    watch(runner);
}

void BusyIndicator::watch(db::ServerRunner &runner)
{
    m_runners.removeIf([](const QPointer<db::ServerRunner> &gone) { return gone.isNull(); });
    m_runners.append(&runner);
    connect(&runner, &db::ServerRunner::requestStarted, this, &BusyIndicator::requestStarted);
    connect(&runner, &db::ServerRunner::requestFinished, this, &BusyIndicator::requestFinished);
}

bool BusyIndicator::anyRunning() const
{
    return std::any_of(m_runners.cbegin(), m_runners.cend(),
                       [](const QPointer<db::ServerRunner> &runner) { return runner && runner->isRunning(); });
}

void BusyIndicator::cancelRunning()
{
    // Copied: a cancel may end a request and with it a command that drops its runner.
    const QList<QPointer<db::ServerRunner>> runners = m_runners;
    for (const QPointer<db::ServerRunner> &runner : runners) {
        if (runner && runner->isRunning())
            runner->cancel();
    }
}

BusyIndicator::~BusyIndicator()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    if (m_showing)
        QGuiApplication::restoreOverrideCursor();
}

void BusyIndicator::requestStarted()
{
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    if (m_end.isActive()) {
        m_end.stop(); // the same command goes on
        return;
    }
    if (m_showing || m_showTimer.isActive())
        return;
    m_since.start();
    m_showTimer.start();
}

void BusyIndicator::requestFinished()
{
    m_end.start();
}

void BusyIndicator::showBusy()
{
    if (m_showing)
        return;
    m_showing = true;
    m_button->setText(Translate(QStringLiteral("Прервать")));
    updateElapsed();
    setVisible(true);
    m_tick.start();
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void BusyIndicator::endBusy()
{
    m_showTimer.stop();
    m_tick.stop();
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (!m_showing)
        return;
    m_showing = false;
    setVisible(false);
    QGuiApplication::restoreOverrideCursor();
}

void BusyIndicator::updateElapsed()
{
    m_elapsed->setText(QString::number(m_since.elapsed() / 1000) + QLatin1Char(' ') +
                       Translate(QStringLiteral("сек.")));
}

bool BusyIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        anyRunning() && m_watched) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == m_watched) {
            cancelRunning();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
