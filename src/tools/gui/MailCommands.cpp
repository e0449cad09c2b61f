#include "tools/gui/MailCommands.h"

#include "app/gui/Dialogs.h"
#include "search/ResultRow.h"
#include "tools/gui/MailForm.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"
#include "view/gui/ResultGridModel.h"

#include <QTextEdit>

namespace tools {

using namespace Qt::StringLiterals;

MailCommands::MailCommands(app::MainWindow &window) : app::CommandsBase(window)
{
    for (const char *name : {"ToolButton35", "N86"})
        connectAction(QString::fromLatin1(name), [this] { SendMail(); });
}

void MailCommands::SendMail()
{
    app::MainWindow &w = window();
    const view::ResultGrid &grid = view::ResultGrid::of(w);
    QString subject;
    if (grid.rowCount() > 0)
        subject = grid.currentValue(search::ResultColumn::xt).toString() + u' ' +
                  grid.currentValue(search::ResultColumn::xn).toString();
    MailForm form(w);
    form.setMessage(subject, view::ContentPane::of(w).memo()->toPlainText());
    form.FormShow();
    app::Dialogs::exec(&form);
}

} // namespace tools
