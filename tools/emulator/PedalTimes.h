#pragma once

namespace emulator
{

/** How long the pedal takes for its slow work. The defaults are realistic and stay below the
    updater's waits (erase 20 s, 40 ms between data messages). */
struct PedalTimes
{
    int eraseMs = 12000;
    int blockWriteMs = 15;
    int restartMs = 3000;
    /** How long its boot ports stay after the last firmware message while it finishes its
        flash, before the restart begins. A healthy pedal restarts at once. */
    int lateRestartMs = 0;

    /** Every time multiplied by factor, each at least 1 ms: the same rounding as
        midi::Timing::scaled, so both can be shrunk together. */
    PedalTimes scaled(double factor) const;
};

} // namespace emulator
