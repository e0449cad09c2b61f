#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace search {

// The texts searched for since the program started, oldest first, and the entry the user has
// stepped to. The position counts back from the newest entry (0 = newest) and is 16-bit
// unsigned as in the window's state. The enabled states of the back and forward commands are
// kept rather than derived: at start the position is 1 and both commands are off.
class SearchHistory
{
public:
    // Appends the trimmed text as the newest entry (repeats are kept) and makes it current.
    void record(const QString &searchText);
    // Each returns the entry to put into the search box, or nothing when there is none to show.
    std::optional<QString> stepBack();
    std::optional<QString> stepForward();

    bool canStepBack() const { return m_canStepBack; }
    bool canStepForward() const { return m_canStepForward; }
    quint16 position() const { return m_position; }
    const QStringList &entries() const { return m_entries; }

private:
    void updateCommandStates();
    std::optional<QString> entryAtPosition() const;

    QStringList m_entries;
    quint16 m_position = 1;
    bool m_canStepBack = false;
    bool m_canStepForward = false;
};

} // namespace search
