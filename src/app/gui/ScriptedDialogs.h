#pragma once

#include "app/gui/Dialogs.h"

#include <QList>
#include <QVariant>

#include <functional>

namespace app {

// For tests: while alive, answers every dialog of the program instead of showing it, and records
// what was asked. Answers are taken from the queue in order; when the queue is empty a
// confirmation is refused, a question cancelled, a chooser or modal dialog cancelled and opening
// a file or an address reported as done — so an unexpected dialog never changes anything.
class ScriptedDialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // The next dialog gets this answer (see Dialogs::Responder for the type per kind).
    void queueAnswer(const QVariant &answer) { m_answers.append(answer); }

    // The next modal dialog of the program is handed to `handler`, which may fill and press its
    // controls and returns the dialog's result. Without a handler a modal dialog is rejected.
    void queueDialog(std::function<int(QDialog *)> handler) { m_dialogHandlers.append(std::move(handler)); }

    const QList<DialogRequest> &requests() const { return m_requests; }
    // Texts of the requests of one kind, in order.
    QStringList texts(DialogRequest::Kind kind) const;
    // Texts of all message boxes (information, warning, error).
    QStringList messages() const;
    void clear() { m_requests.clear(); }

private:
    QVariant answer(const DialogRequest &request);

    QList<DialogRequest> m_requests;
    QList<QVariant> m_answers;
    QList<std::function<int(QDialog *)>> m_dialogHandlers;
};

} // namespace app
