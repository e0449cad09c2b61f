#pragma once

#include "app/gui/CommandsBase.h"

namespace view {

class TForm3;

// Find in the content pane: the pop-up item N3, the tool button ToolButton30 and Ctrl+F in the
// pane open the find dialog with the search text, its percent signs removed.
class FindCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit FindCommands(app::MainWindow &window);

    TForm3 *form3() const { return m_form3; }
    void N3Click();

protected:
    // Ctrl+F pressed in the content pane.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TForm3 *m_form3;
};

} // namespace view
