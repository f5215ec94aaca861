#pragma once

namespace midi
{

/** Every pause, time-out and budget of the link, the worker and the application's shut-down.
    The defaults are the documented timing, except sendDoneTimeoutMs, driverCallTimeoutMs and
    the close retries, figures of ours; the Windows output port's other retries and grace times for
   the driver are its own. Tests shrink the times with scaled(). */
struct Timing
{
    // MIDI link
    int probePauseMs = 300;
    int pollMs = 10;
    int requestPolls = 20;
    /** How long the platform may take to finish sending one message before the port is
        taken as gone (a USB device finishes in a few milliseconds). */
    int sendDoneTimeoutMs = 1000;
    /** How long one call into the MIDI driver may take once it has begun (an open, a send,
        a reset, a close: each returns in well under a millisecond from a driver that works)
        before its port is taken as stuck: the search goes on without it, and every search
        leaves it out until the call returns and the port's own thread has closed it. A figure
        of ours; not scaled, since it waits on the driver, not on the pedal. */
    int driverCallTimeoutMs = 400;
    /** A driver still busy with a port when it is closed (MIDIERR_STILLPLAYING) is asked
        this many times in all, this long apart (about a second in all); then the port is left
        held and the user asked to replug the pedal. Figures of ours, not the pedal's. */
    int closeAttempts = 10;
    int closeRetryPauseMs = 100;

    // Erase phase
    int erasePauseMs = 500;
    int eraseTicks = 40;
    int ackEraseTicks = 80;

    // Data phase
    int dataPauseMs = 50;
    int autoDataPauseMs = 40;
    int blockAckTimeoutMs = 1500;

    // Restart and read-back
    int reconnectPauseMs = 1000;
    int reconnectAttempts = 30;
    int readBackPauseMs = 1000;
    int readBackAttempts = 5;
    int recheckPauseMs = 1000;

    // Shut-down
    int stopTimeoutMs = 2500;
    int shutdownPauseMs = 200;

    /** The same timing with every time multiplied by factor (budgets and counts unchanged),
        each time at least 1 ms. */
    Timing scaled(double factor) const;
};

} // namespace midi
