#pragma once

#include <QList>
#include <QStringView>

#include <vector>

namespace notes {

// Aho–Corasick automaton over a set of patterns: tells in one pass over a text which of the
// patterns occur in it (case-sensitive, anywhere). Building and matching are linear in the total
// length of the patterns and of the text. The patterns' characters must outlive the matcher.
class MultiPatternMatcher
{
public:
    explicit MultiPatternMatcher(const QList<QStringView> &patterns);

    // For each pattern, in the order given, whether it occurs in the text. An empty pattern
    // occurs in every text.
    std::vector<bool> occurrences(QStringView text) const;

private:
    static constexpr int root = 0;

    int child(int node, char16_t c) const;
    void addChild(int node, char16_t c, int target);
    void growTransitions();

    // Transitions in one open-addressing table keyed by node and character.
    struct Slot
    {
        quint64 key = ~quint64(0);
        int target = -1;
    };
    std::vector<Slot> m_transitions;
    qsizetype m_transitionCount = 0;

    // Per node: the failure link and the first child / next sibling chain that the breadth-first
    // construction walks.
    std::vector<int> m_fail;
    std::vector<int> m_firstChild;
    std::vector<int> m_nextSibling;
    std::vector<char16_t> m_edgeChar;
    std::vector<int> m_breadthFirstOrder;

    std::vector<int> m_patternNode;
    // Characters that occur in some pattern; any other character sends the automaton to the root.
    std::vector<bool> m_alphabet;
};

} // namespace notes
