#include "app/ShellState.h"

namespace app {

ShellState &shellState()
{
    static ShellState state;
    return state;
}

} // namespace app
