#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace midi
{

/** A thread of one port's own for the calls into its MIDI driver, each waited for at most a
    bound, as browsers' WinMM code does: a driver may not return from a call (a device that
    never reads its input, a send to a port whose device is gone), and a caller that waits
    without end freezes the window or outlives the worker's stop wait.

    The bound counts from the moment the call begins on this thread, so a loaded machine that
    is slow to start it is not taken for a stuck driver. A call that misses its bound leaves the
    thread stuck in the driver: it is abandoned, with whatever the call may still touch (the
    caller keeps that memory for the life of the process), and every later call is refused at
    once without reaching the driver. Calls come from one thread at a time. */
class DriverCallThread
{
public:
    using Call = std::function<unsigned int()>;

    explicit DriverCallThread(int boundMs);
    /** Returns at once; a stuck thread is left to end by itself, if its call ever returns. */
    ~DriverCallThread();

    /** The call's result, or nothing when it did not return within the bound (or an earlier
        one did not, and this one was not made). */
    std::optional<unsigned int> run(Call call);
    /** The call's result, or ifNotReturned when there is none. */
    unsigned int runOr(unsigned int ifNotReturned, Call call)
    {
        return run(std::move(call)).value_or(ifNotReturned);
    }

    /** Whether a call missed its bound: the port is to be left alone for the rest of the run. */
    bool isStuck() const { return stuck; }

private:
    struct State;
    struct Job;

    static void serve(std::shared_ptr<State> state);

    const int boundMs;
    std::shared_ptr<State> state;
    bool stuck = false;

    JUCE_DECLARE_NON_COPYABLE(DriverCallThread)
};

} // namespace midi
