#include "about/gui/AboutCommands.h"

#include "about/HelpDocuments.h"
#include "about/gui/AboutForm.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <memory>

namespace about {

using app::Translate;

AboutCommands::AboutCommands(app::MainWindow &window) : CommandsBase(window)
{
    connectAction(QStringLiteral("N72"), [this] { N72Click(); });
    connectAction(QStringLiteral("N27"), [this] { N27Click(); });
    connectAction(QStringLiteral("ToolButton4"), [this] { N27Click(); });
    if (auto *hidden = window.widget<QPushButton>(QStringLiteral("Button4")))
        connect(hidden, &QPushButton::clicked, this, &AboutCommands::N27Click);
}

void AboutCommands::N72Click()
{
    const auto form = std::make_unique<AboutForm>(&window());
    form->setLines(window().statusText(1), window().statusText(2), window().loginFields().login);
    app::Dialogs::exec(form.get());
}

void AboutCommands::N27Click()
{
    const QString path = HelpDocumentPath(UserManualName());
    if (!QFileInfo::exists(path)) {
        app::Dialogs::information(
            &window(),
            Translate(QString::fromUtf8(
                "Отсутствует файл \"Руководство пользователя к программе.docx\" в каталоге программы!")));
        return;
    }
    // Nothing on the desktop reports a file it cannot open, so the program says it.
    if (!app::Dialogs::openWithDefaultApplication(path))
        app::Dialogs::error(&window(), Translate(QString::fromUtf8("Не удалось открыть файл")) +
                                           QStringLiteral(" \"") + QDir::toNativeSeparators(path) +
                                           QStringLiteral("\""));
}

} // namespace about
