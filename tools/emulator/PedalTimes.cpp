#include "tools/emulator/PedalTimes.h"

#include <algorithm>
#include <cmath>

namespace emulator
{

PedalTimes PedalTimes::scaled(double factor) const
{
    auto scale = [factor](int ms) { return std::max(1, (int)std::lround(ms * factor)); };

    PedalTimes t = *this;
    for (int* ms : {&t.eraseMs, &t.blockWriteMs, &t.restartMs})
        *ms = scale(*ms);
    // A restart that is not late stays so.
    if (t.lateRestartMs > 0)
        t.lateRestartMs = scale(t.lateRestartMs);
    return t;
}

} // namespace emulator
