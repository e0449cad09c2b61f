#pragma once

namespace app {

// Shows the busy cursor (arrow with hour-glass) for its lifetime; the previous cursor comes back
// on every path out of the scope, exceptions included. The arrow stays so that "Прервать" can be
// aimed at while the server works.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace app
