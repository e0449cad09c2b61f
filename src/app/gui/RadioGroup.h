#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

namespace app {

// A titled group of radio buttons laid out in columns, addressed by item index like the design's
// radio groups (RadioGroup1 "Искать"). clicked() is emitted when the user picks an item.
class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent = nullptr);

    int itemIndex() const;
    // Checks the item without emitting clicked(); -1 checks none.
    void setItemIndex(int index);
    int count() const { return static_cast<int>(m_buttons.size()); }
    QRadioButton *item(int index) const { return m_buttons.value(index); }

signals:
    void clicked();

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

} // namespace app
