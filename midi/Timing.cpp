/*
 * Derives a proportionally shorter or longer copy of a timing.
 */
#include "midi/Timing.h"

#include <algorithm>
#include <cmath>

namespace midi
{

Timing Timing::scaled(double factor) const
{
    // Without the floor, 10 ms at 0.01 would round to 0.
    auto scale = [factor](int ms) { return std::max(1, (int)std::lround(ms * factor)); };

    Timing t = *this;
    // A field not listed here keeps its value unscaled.
    for (int* ms : {&t.probePauseMs, &t.pollMs, &t.sendDoneTimeoutMs, &t.closeRetryPauseMs,
                    &t.erasePauseMs, &t.dataPauseMs, &t.autoDataPauseMs, &t.blockAckTimeoutMs,
                    &t.reconnectPauseMs, &t.readBackPauseMs, &t.recheckPauseMs, &t.shutdownPauseMs})
        *ms = scale(*ms);
    return t;
}

} // namespace midi
