#include "search/SearchHistory.h"

namespace search {

void SearchHistory::record(const QString &searchText)
{
    m_entries.append(searchText.trimmed());
    m_position = 0;
    m_canStepBack = qsizetype(m_position) < m_entries.size() - 1;
    m_canStepForward = false;
}

std::optional<QString> SearchHistory::stepBack()
{
    ++m_position;
    updateCommandStates();
    return entryAtPosition();
}

std::optional<QString> SearchHistory::stepForward()
{
    // The forward command is off at position 0; stepping below it would wrap the counter around.
    if (m_position == 0)
        return std::nullopt;
    --m_position;
    updateCommandStates();
    return entryAtPosition();
}

void SearchHistory::updateCommandStates()
{
    m_canStepBack = qsizetype(m_position) < m_entries.size() - 1;
    m_canStepForward = m_position != 0;
}

std::optional<QString> SearchHistory::entryAtPosition() const
{
    const qsizetype index = m_entries.size() - qsizetype(m_position) - 1;
    if (index < 0 || index >= m_entries.size())
        return std::nullopt;
    return m_entries.at(index);
}

} // namespace search
