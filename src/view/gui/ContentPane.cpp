#include "view/gui/ContentPane.h"

#include "app/AppPaths.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/WaitCursor.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "view/ObjectSource.h"
#include "view/gui/ColorizeCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <stdexcept>

namespace view {

ContentPane &ContentPane::of(app::MainWindow &window)
{
    if (auto *pane =
            window.findChild<ContentPane *>(QStringLiteral("ContentPane"), Qt::FindDirectChildrenOnly))
        return *pane;
    return *new ContentPane(window);
}

ContentPane::ContentPane(app::MainWindow &window)
    : QObject(&window), m_window(window), m_memo(window.widget<QTextEdit>(QStringLiteral("Memo1"))),
      m_richEdit(window.widget<QTextEdit>(QStringLiteral("RichEdit1")))
{
    setObjectName(QStringLiteral("ContentPane"));
    Q_ASSERT(m_memo && m_richEdit);
    // Every document the pane shows is the pane's, its first one too, so that Replicate frees each
    // one it replaces in the same way (QTextEdit would delete the first one in the middle of a
    // signal of the pane).
    m_memo->document()->setParent(m_memo);
}

ContentPane::~ContentPane() = default;

void ContentPane::setColorizer(Colorizer colorizer)
{
    m_colorizer = std::move(colorizer);
}

void ContentPane::put(const QString &plainText)
{
    QString text = plainText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    detachWorkingBox();
    m_richEdit->document()->setPlainText(text);
}

void ContentPane::colorize()
{
    if (m_colorizer)
        m_colorizer(*m_richEdit->document(), m_window.HighlightText);
    else
        Colorize(m_window);
}

void ContentPane::Replicate()
{
    // The coloured document itself moves into the pane: copying a megabyte of formatted text costs
    // several times more than colouring it. The working box then shows the pane's document until
    // the next text is put into it, so a repeated Replicate changes nothing.
    QTextDocument *coloured = m_richEdit->document();
    QTextDocument *shown = m_memo->document();
    coloured->clearUndoRedoStacks(); // undoing must not take the colours away
    if (coloured == shown)
        return;
    // The pane's own settings (tab stops, wrapping, font) live in its document.
    coloured->setDefaultTextOption(shown->defaultTextOption());
    coloured->setDefaultFont(shown->defaultFont());
    coloured->setParent(m_memo); // the pane owns it now
    m_memo->setDocument(coloured);
    // setDocument leaves the replaced document alive, a whole formatted text each time. It is freed
    // later, not here: the selection search replaces it from inside the pane's own selection signal.
    if (shown->parent() == m_memo)
        shown->deleteLater();
}

void ContentPane::detachWorkingBox()
{
    if (m_richEdit->document() != m_memo->document())
        return;
    auto *document = new QTextDocument(m_richEdit);
    m_richEdit->setDocument(document);
    // The box has just given the document its page width, and a document with a page size is
    // laid out after every edit: colouring a megabyte would cost three times as much. A 0 x 0
    // page (a new document's) means no layout; the box is never shown, and the pane lays the
    // document out when it receives it.
    document->setPageSize(QSizeF(0, 0));
}

void ContentPane::clearSelection()
{
    QTextCursor cursor = m_memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_memo->setTextCursor(cursor);
}

void ContentPane::showText(const QString &plainText)
{
    put(plainText);
    colorize();
    Replicate();
    clearSelection();
}

void ContentPane::showText(const QString &plainText, const Colorizer &colorizer)
{
    put(plainText);
    colorizer(*m_richEdit->document(), m_window.HighlightText);
    Replicate();
    clearSelection();
}

void ContentPane::OpenContent(const QString &db, const QString &nm, const QString &schema)
{
    if (m_window.SearchSource != QLatin1String("MSSQL"))
        return;
    app::WaitCursor wait;
    if (!m_qContent)
        m_qContent = std::make_unique<db::Query>(m_window.connection());
    db::Query &qContent = *m_qContent;
    db::Connection &connection = m_window.connection();
    // The pane keeps its text until the source is complete; a cancel leaves it as it was.
    const QString source = app::RunOnServer(m_window, [&] {
        qContent.close();
        connection.setCurrentDatabase(db);
        qContent.setSql(ObjectSourceQueryLines());
        qContent.setParameter(QStringLiteral("nm"), nm, db::ParamType::Unicode);
        qContent.setParameter(QStringLiteral("sch"), schema.isEmpty() ? QVariant() : QVariant(schema),
                              db::ParamType::Unicode);
        return JoinSourceChunks(qContent.open());
    });
    put(source);
    colorize();
    Replicate();
    clearSelection();
    updateFindInText(hasText());
}

bool ContentPane::hasText() const
{
    return !m_memo->document()->isEmpty();
}

void ContentPane::updateFindInText(bool paneHasText)
{
    if (QAction *findInText = m_window.action(QStringLiteral("N3")))
        findInText->setVisible(paneHasText);
    if (QAction *button = m_window.action(QStringLiteral("ToolButton30")))
        button->setEnabled(paneHasText && m_window.isClaimed(QStringLiteral("ToolButton30")));
}

QString ContentPane::OpenInExternalEditor()
{
    // Older versions wrote the file beside the executable and left it there, password and all.
    QFile::remove(app::AppPaths::besideExecutable(QStringLiteral("temp.sql")));
    if (!m_editorFolder) {
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/morvex-edit-XXXXXX"));
        if (!folder->isValid())
            throw std::runtime_error((app::Translate(QStringLiteral("Не удалось записать файл")) +
                                      QLatin1Char(' ') + QDir::tempPath() + QStringLiteral(": ") +
                                      folder->errorString())
                                         .toStdString());
        m_editorFolder = std::move(folder);
    }
    const QString path = m_editorFolder->filePath(QStringLiteral("temp.sql"));
    QString text = m_memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    text += QStringLiteral("\r\n");
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(text);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Unable to write to %1: %2").arg(path, file.errorString()).toStdString()); // untranslated: as the settings files word it
    app::Dialogs::openWithDefaultApplication(path);
    return path;
}

} // namespace view
