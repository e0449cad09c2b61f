#pragma once

#include <QObject>
#include <span>

class QCheckBox;
class QToolBar;
class QWidget;

namespace app {

// One object kind check box of GroupBox1 "Поиск в объектах".
struct KindCheckBox
{
    const char *name;
    const char *caption;
    const char *hint;
    bool enabled;
};

// The 22 kind check boxes in display order.
std::span<const KindCheckBox> kindCheckBoxes();

// Builds the left panel Panel1: the two toolbars, the database box, the disk path, the search
// text, the scope, options, kinds and dates, the progress bar and the result grid DBGrid1.
QWidget *BuildLeftPanel(QWidget *parent, QToolBar *toolBar1, QToolBar *toolBar2);

// The search panel's own behaviour: scope, "all objects" and the kind boxes keep each other
// consistent, Button5 switches all kinds, the two date pickers limit each other.
class SearchPanelBehaviour : public QObject
{
    Q_OBJECT

public:
    explicit SearchPanelBehaviour(QWidget *window);

    void RadioGroup1Click();
    void RadioButton1Click();
    void CheckBox5Click();
    void Button5Click();
    void DateTimePicker1Change();
    void DateTimePicker2Change();

private:
    QList<QCheckBox *> kindBoxes() const;

    QWidget *m_window;
};

} // namespace app
