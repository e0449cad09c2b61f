#include "view/gui/SearchPanelGuard.h"

#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "search/KindFlags.h"

#include <QCheckBox>
#include <QRadioButton>

namespace view {

using namespace Qt::StringLiterals;

SearchPanelGuard::SearchPanelGuard(app::MainWindow &window) : m_window(window)
{
    m_scope = window.widget<app::RadioGroup>(u"RadioGroup1"_s)->itemIndex();
    m_allObjects = window.widget<QRadioButton>(u"RadioButton1"_s)->isChecked();
    m_exact = window.widget<QCheckBox>(u"CheckBox1"_s)->isChecked();
    for (const search::KindFlag &flag : search::KindFlags())
        m_kinds.insert(flag.checkBox, window.widget<QCheckBox>(flag.checkBox)->isChecked());
}

SearchPanelGuard::~SearchPanelGuard()
{
    m_window.widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(m_scope);
    m_window.widget<QCheckBox>(u"CheckBox1"_s)->setChecked(m_exact);
    // A kind box that changes state unchecks "all objects": the boxes go back first.
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it)
        m_window.widget<QCheckBox>(it.key())->setChecked(it.value());
    m_window.widget<QRadioButton>(u"RadioButton1"_s)->setChecked(m_allObjects);
}

} // namespace view
