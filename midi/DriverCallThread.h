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
    once without reaching the driver. What the port needs once such a call returns after all
    (closing the handle it may have opened or still holds) is left to this thread with
    cleanUpWhenFree. Calls come from one thread at a time. */
class DriverCallThread
{
public:
    using Call = std::function<unsigned int()>;

    /** beforeBegin, when given, runs on this thread before it takes each call, as a machine
        slow to schedule the thread would hold it there: a seam for tests. */
    explicit DriverCallThread(int boundMs, std::function<void()> beforeBegin = {});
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

    /** How many bounds a call may wait to begin at all: the thread is idle whenever a call is
        made (calls come one at a time and each is waited for), so only a machine that does
        not schedule it for this long delays the begin. Past it the thread is taken as stuck
        like a call past its bound, and the call never reaches the driver. */
    static constexpr int beginBoundFactor = 20;

    /** Whether a call missed its bound: nothing more is called through this object. */
    bool isStuck() const { return stuck; }

    /** Leaves cleanUp to this thread, made once the call it is stuck in returns (at once when
        none is in progress), even after this object is gone; a call that never returns never
        lets it run. Only for a stuck thread; replaces one left before. */
    void cleanUpWhenFree(std::function<void()> cleanUp);

private:
    struct State;
    struct Job;

    static void serve(std::shared_ptr<State> state, std::function<void()> beforeBegin);

    const int boundMs;
    std::shared_ptr<State> state;
    bool stuck = false;

    JUCE_DECLARE_NON_COPYABLE(DriverCallThread)
};

} // namespace midi
