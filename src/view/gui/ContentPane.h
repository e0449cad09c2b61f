#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;
class QTextDocument;
class QTextEdit;

namespace app {
class MainWindow;
}
namespace db {
class Query;
}

namespace view {

// The content pane Memo1 and the way text reaches it: the plain text is put into the hidden
// working box RichEdit1, coloured there (Colorize), handed with its formatting to Memo1
// (Replicate) and shown with the caret at the start and nothing selected. Every command that
// shows a text in the pane goes through showText (or the single steps in this order); the working
// box is written through put only, since after Replicate it shares the pane's document.
//
// One pane per main window, found with ContentPane::of.
class ContentPane : public QObject
{
    Q_OBJECT

public:
    // Colours the working document in place; the text of the last search is marked too.
    using Colorizer = std::function<void(QTextDocument &document, const QString &highlightText)>;

    static ContentPane &of(app::MainWindow &window);
    ~ContentPane() override;

    // Replaces the SQL highlighter of the "Подсветка" menu settings (Colorize) by another
    // colouring, e.g. none; an empty function restores the highlighter.
    void setColorizer(Colorizer colorizer);

    QTextEdit *memo() const { return m_memo; }

    // Each line break form (CR LF, CR, LF) becomes one line.
    void put(const QString &plainText);
    void colorize();
    void Replicate();
    void clearSelection();
    void showText(const QString &plainText);
    // The same sequence with a one-off colouring in place of Colorize (a generated script whose
    // keywords its command marks itself).
    void showText(const QString &plainText, const Colorizer &colorizer);

    // Loads the source of the object `nm` of database `db` from the server into the pane. Only
    // for results of SQL Server; the connection's current database is left at `db`.
    void OpenContent(const QString &db, const QString &nm, const QString &schema = {});

    bool hasText() const;
    // N3 visible and ToolButton30 enabled exactly when the pane holds text.
    void updateFindInText(bool paneHasText);

    // Writes the pane's lines to temp.sql (the locale's encoding, CR LF) and opens it with the
    // application registered for SQL files. The pane may show a new login's script with its
    // password, so the file lives in a folder of this run that only the user can enter (0700, the
    // file 0600), removed with the pane when the program ends; a temp.sql that older versions left
    // beside the executable is removed. Returns the file's path.
    QString OpenInExternalEditor();

private:
    explicit ContentPane(app::MainWindow &window);
    // Gives the working box a document of its own again after Replicate shared the pane's.
    void detachWorkingBox();

    app::MainWindow &m_window;
    QTextEdit *m_memo;
    QTextEdit *m_richEdit;
    Colorizer m_colorizer;
    std::unique_ptr<db::Query> m_qContent;
    std::unique_ptr<QTemporaryDir> m_editorFolder; // temp.sql's folder, made at the first use
};

} // namespace view
