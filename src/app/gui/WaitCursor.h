#pragma once

namespace app {

// Shows the hour-glass cursor for its lifetime; the previous cursor comes back on every path out
// of the scope, exceptions included.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace app
