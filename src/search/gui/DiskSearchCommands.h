#pragma once

#include "app/gui/CommandsBase.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

#include <memory>

namespace db {
class Query;
}

namespace search {

// The search in SQL script files on disk: the folder chooser (Button6, a click into Edit3),
// ToolButton18 and N49 (ToolButton18Click), and Button7Click, the search itself, which the
// all-databases search runs too. A file row of the result grid shows the file in the content
// pane; a double click opens it with the desktop's program for it.
class DiskSearchCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit DiskSearchCommands(app::MainWindow &window);
    ~DiskSearchCommands() override;

    // The commands object of the window (created with the window's commands).
    static DiskSearchCommands *of(app::MainWindow &window);

    void Button6Click();
    void ToolButton18Click();
    void N49Click() { ToolButton18Click(); }
    // Adds the file rows to #db_search_res and shows the table in the grid. Sets neither the
    // cursor, nor the history, nor the status line. Returns false when the user cancelled: the
    // grid then shows the rows inserted before the cancel.
    bool Button7Click();

    // A file row: its text into the content pane / the file opened with the desktop's program.
    void loadFileRow(const QString &name);
    void openFileRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString folder() const;

    std::unique_ptr<db::Query> m_qRes;
    QPointer<QObject> m_edit3;
    // The files of the last search by the names their rows show, as the file system names them.
    QHash<QString, QByteArray> m_foundPaths;
};

// Shows #db_search_res in the result grid through QRes (the rows are held on the client).
void ShowResultTable(app::MainWindow &window, db::Query &qRes);

} // namespace search
