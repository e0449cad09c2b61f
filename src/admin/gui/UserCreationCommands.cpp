#include "admin/gui/UserCreationCommands.h"

#include "admin/NewUserScript.h"
#include "admin/gui/UserCreationForm.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/RunOnServer.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ViewSwitch.h"

#include <QComboBox>

namespace admin {

UserCreationCommands::UserCreationCommands(app::MainWindow &window)
    : CommandsBase(window), m_QRun(std::make_unique<db::Query>(window.connection()))
{
    for (const char *name : {"N88", "ToolButton36"})
        connectAction(QString::fromLatin1(name), [this] { N88Click(); });
}

UserCreationCommands::~UserCreationCommands() = default;

void UserCreationCommands::N88Click()
{
    app::MainWindow &w = window();
    UserCreationForm form(&w, w.widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText());
    view::switch2text(w);

    // The roles of the connection's current database (normally the selected one).
    db::Query &query = *m_QRun;
    QStringList roles;
    try {
        roles = app::RunOnServer(w, [&query] {
            query.close();
            query.setSql(DatabaseRolesQuery());
            const db::ResultSet &rows = query.open();
            QStringList names;
            for (int r = 0; r < rows.rowCount(); ++r)
                names << rows.value(r, QStringLiteral("name")).toString();
            return names;
        });
    } catch (const db::CancelledError &) {
        throw;
    } catch (const db::DatabaseError &error) {
        // The role can still be typed: the window opens with an empty list.
        app::Dialogs::error(&w,
                            app::Translate(QStringLiteral("При выполнеии запроса возникла ошибка в классе")) +
                                QStringLiteral(": ") + error.className() + QStringLiteral("\r\n") +
                                app::Translate(QStringLiteral("Сообщение об ошибке")) + QStringLiteral(": ") +
                                error.message());
    }
    form.setRoles(roles);
    if (app::Dialogs::exec(&form) != QDialog::Accepted)
        return;

    // The script is shown as written, without colouring.
    view::ContentPane &pane = view::ContentPane::of(w);
    pane.put(form.script().join(QStringLiteral("\r\n")));
    pane.Replicate();
    pane.clearSelection();
    pane.updateFindInText(pane.hasText());
}

} // namespace admin
