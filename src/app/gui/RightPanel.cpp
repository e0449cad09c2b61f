#include "app/gui/RightPanel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>

namespace app {

namespace {

QTextEdit *hiddenTextBox(QWidget *parent, const char *name)
{
    auto *box = new QTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setVisible(false);
    return box;
}

} // namespace

QWidget *BuildRightPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 4, 4);

    auto *memo = new QTextEdit(panel);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setLineWrapMode(QTextEdit::NoWrap);
    memo->setAcceptRichText(false);
    memo->setTabStopDistance(memo->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    layout->addWidget(memo, 0, 0);

    // The table view lies over the content pane; switching views shows or hides it.
    auto *table = new QTableView(panel);
    table->setObjectName(QStringLiteral("DBGrid2"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setVisible(false);
    layout->addWidget(table, 0, 0);

    hiddenTextBox(panel, "RichEdit1");
    hiddenTextBox(panel, "DBRichEdit1")->setReadOnly(true);
    hiddenTextBox(panel, "SavedMemo");
    hiddenTextBox(panel, "DiffMemo");
    return panel;
}

} // namespace app
