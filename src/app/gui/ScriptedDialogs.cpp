#include "app/gui/ScriptedDialogs.h"

namespace app {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::installResponder([this](const DialogRequest &request) { return answer(request); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::installResponder({});
}

QVariant ScriptedDialogs::answer(const DialogRequest &request)
{
    m_requests.append(request);
    if (request.kind == DialogRequest::ModalDialog) {
        if (m_dialogHandlers.isEmpty())
            return 0; // rejected
        return m_dialogHandlers.takeFirst()(request.dialog);
    }
    const bool message = request.kind == DialogRequest::Information ||
                         request.kind == DialogRequest::Warning || request.kind == DialogRequest::Error;
    if (!message && !m_answers.isEmpty())
        return m_answers.takeFirst();
    switch (request.kind) {
    case DialogRequest::Confirmation:
        return false;
    case DialogRequest::Question:
        return static_cast<int>(Dialogs::Cancel);
    case DialogRequest::OpenWithDefaultApplication:
    case DialogRequest::OpenAddress:
        return true;
    default:
        return {};
    }
}

QStringList ScriptedDialogs::texts(DialogRequest::Kind kind) const
{
    QStringList result;
    for (const DialogRequest &request : m_requests)
        if (request.kind == kind)
            result.append(request.text);
    return result;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList result;
    for (const DialogRequest &request : m_requests)
        if (request.kind == DialogRequest::Information || request.kind == DialogRequest::Warning ||
            request.kind == DialogRequest::Error)
            result.append(request.text);
    return result;
}

} // namespace app
