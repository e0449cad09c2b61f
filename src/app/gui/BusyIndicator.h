#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace db {
class ServerRunner;
}

namespace app {

// The sign that the server is at work on a window's connection: the "Прервать" button with the
// seconds elapsed beside it. It appears about 300 ms after a request began, so quick steps do not
// flicker, together with the busy cursor (arrow with hour-glass) in place of the hour-glass, so
// that the button can be aimed at. Steps that follow one another within one command count as one
// busy period. The button, and Esc anywhere in the watched window, cancel the running request
// (Esc then does nothing else there: a dialog stays open).
//
// A plain widget, not an action of the design tables: its window places it (the main window in
// its status bar; a modal window that runs server work in its own layout).
class BusyIndicator : public QWidget
{
    Q_OBJECT

public:
    BusyIndicator(db::ServerRunner &runner, QWidget *watchedWindow, QWidget *parent = nullptr);
    ~BusyIndicator() override;

    // Shows the busy state of another runner too (a second connection of a command of the window)
    // while it lives; the button and Esc cancel whichever runner is at work.
    void watch(db::ServerRunner &runner);

    static constexpr int showDelay = 300;

    QPushButton *button() const { return m_button; }
    QLabel *elapsedLabel() const { return m_elapsed; }
    // Whether the busy state shows (button, seconds and cursor).
    bool isShowing() const { return m_showing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestStarted();
    void requestFinished();
    void showBusy();
    void endBusy();
    void updateElapsed();
    bool anyRunning() const;
    void cancelRunning();

    QList<QPointer<db::ServerRunner>> m_runners; // may go before this widget (the login dialog's)
    QPointer<QWidget> m_watched;
    QPushButton *m_button;
    QLabel *m_elapsed;
    QTimer m_showTimer;
    QTimer m_tick;
    QTimer m_end;
    QElapsedTimer m_since;
    bool m_showing = false;
    bool m_filtering = false;
};

} // namespace app
