#include "notes/MultiPatternMatcher.h"

namespace notes {

namespace {

quint64 transitionKey(int node, char16_t c)
{
    return (quint64(quint32(node)) << 16) | c;
}

size_t slotOf(quint64 key, size_t mask)
{
    // Fibonacci hashing spreads the node numbers, which grow in steps, over the table.
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

} // namespace

MultiPatternMatcher::MultiPatternMatcher(const QList<QStringView> &patterns) : m_alphabet(0x10000, false)
{
    qsizetype total = 0;
    for (QStringView p : patterns)
        total += p.size();
    m_transitions.resize(16);
    m_fail.reserve(size_t(total) + 1);
    m_fail.push_back(root);
    m_firstChild.push_back(-1);
    m_nextSibling.push_back(-1);
    m_edgeChar.push_back(0);

    m_patternNode.reserve(size_t(patterns.size()));
    for (QStringView pattern : patterns) {
        int node = root;
        for (QChar qc : pattern) {
            const char16_t c = qc.unicode();
            m_alphabet[c] = true;
            int next = child(node, c);
            if (next < 0) {
                next = int(m_fail.size());
                m_fail.push_back(root);
                m_firstChild.push_back(-1);
                m_nextSibling.push_back(m_firstChild[size_t(node)]);
                m_edgeChar.push_back(c);
                m_firstChild[size_t(node)] = next;
                addChild(node, c, next);
            }
            node = next;
        }
        m_patternNode.push_back(node);
    }

    // Failure links, breadth first: a node's link is the longest proper suffix of its path that
    // is also a path from the root.
    m_breadthFirstOrder.reserve(m_fail.size());
    m_breadthFirstOrder.push_back(root);
    for (size_t head = 0; head < m_breadthFirstOrder.size(); ++head) {
        const int node = m_breadthFirstOrder[head];
        for (int c = m_firstChild[size_t(node)]; c >= 0; c = m_nextSibling[size_t(c)]) {
            m_breadthFirstOrder.push_back(c);
            if (node == root)
                continue;
            int f = m_fail[size_t(node)];
            int target = child(f, m_edgeChar[size_t(c)]);
            while (target < 0 && f != root) {
                f = m_fail[size_t(f)];
                target = child(f, m_edgeChar[size_t(c)]);
            }
            m_fail[size_t(c)] = target >= 0 ? target : root;
        }
    }
}

int MultiPatternMatcher::child(int node, char16_t c) const
{
    const quint64 key = transitionKey(node, c);
    const size_t mask = m_transitions.size() - 1;
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        const Slot &slot = m_transitions[i];
        if (slot.key == key)
            return slot.target;
        if (slot.target < 0)
            return -1;
    }
}

void MultiPatternMatcher::addChild(int node, char16_t c, int target)
{
    if (size_t(m_transitionCount + 1) * 2 > m_transitions.size())
        growTransitions();
    const quint64 key = transitionKey(node, c);
    const size_t mask = m_transitions.size() - 1;
    size_t i = slotOf(key, mask);
    while (m_transitions[i].target >= 0)
        i = (i + 1) & mask;
    m_transitions[i] = {key, target};
    ++m_transitionCount;
}

void MultiPatternMatcher::growTransitions()
{
    std::vector<Slot> old(m_transitions.size() * 2);
    old.swap(m_transitions);
    const size_t mask = m_transitions.size() - 1;
    for (const Slot &slot : old) {
        if (slot.target < 0)
            continue;
        size_t i = slotOf(slot.key, mask);
        while (m_transitions[i].target >= 0)
            i = (i + 1) & mask;
        m_transitions[i] = slot;
    }
}

std::vector<bool> MultiPatternMatcher::occurrences(QStringView text) const
{
    std::vector<bool> reached(m_fail.size(), false);
    reached[root] = true;
    int node = root;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!m_alphabet[c]) {
            node = root;
            continue;
        }
        for (;;) {
            const int next = child(node, c);
            if (next >= 0) {
                node = next;
                break;
            }
            if (node == root)
                break;
            node = m_fail[size_t(node)];
        }
        reached[size_t(node)] = true;
    }
    // Where a node's path occurs, so does every suffix of it: push the marks down the failure
    // links, deepest nodes first.
    for (auto it = m_breadthFirstOrder.rbegin(); it != m_breadthFirstOrder.rend(); ++it) {
        if (reached[size_t(*it)])
            reached[size_t(m_fail[size_t(*it)])] = true;
    }
    std::vector<bool> found(m_patternNode.size());
    for (size_t i = 0; i < m_patternNode.size(); ++i)
        found[i] = reached[size_t(m_patternNode[i])];
    return found;
}

} // namespace notes
