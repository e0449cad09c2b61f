#include "view/gui/FindCommands.h"

#include "view/gui/FindDialog.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace view {

FindCommands::FindCommands(app::MainWindow &window) : CommandsBase(window), m_form3(new TForm3(&window))
{
    auto *memo = window.widget<QTextEdit>(QStringLiteral("Memo1"));
    m_form3->setPane(memo);
    connectAction(QStringLiteral("N3"), [this] { N3Click(); });
    connectAction(QStringLiteral("ToolButton30"), [this] { N3Click(); });
    if (memo)
        memo->installEventFilter(this);
}

bool FindCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier)) {
            app::RunCommand(&window(), [this] { N3Click(); });
            return true;
        }
    }
    return CommandsBase::eventFilter(watched, event);
}

void FindCommands::N3Click()
{
    QString searchText;
    if (auto *edit1 = window().widget<QPlainTextEdit>(QStringLiteral("Edit1")))
        searchText = edit1->toPlainText();
    m_form3->ShowFor(searchText.remove(u'%'));
}

} // namespace view
