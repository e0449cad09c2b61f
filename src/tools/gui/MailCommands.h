#pragma once

#include "app/gui/CommandsBase.h"

namespace tools {

// "Отправить по почте" (ToolButton35, N86): the content pane's text, and the current result row
// as the subject, in the mail window.
class MailCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit MailCommands(app::MainWindow &window);

    void SendMail();
};

} // namespace tools
