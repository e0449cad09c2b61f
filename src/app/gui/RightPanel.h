#pragma once

class QWidget;

namespace app {

// Builds the right panel Panel2: the content pane Memo1 with the table view DBGrid2 in the same
// place (hidden at start), and the hidden working boxes RichEdit1, DBRichEdit1, SavedMemo and
// DiffMemo.
QWidget *BuildRightPanel(QWidget *parent);

} // namespace app
