#pragma once

namespace app
{

/** The program's button on the taskbar, where Windows users look for a long task's progress
    and its end while another window is in front; app::TaskbarButton is the system's, and a
    test's recorder sees what was asked and in which order. Message thread. */
class TaskbarButtonInterface
{
public:
    /** How the button shows progress. */
    enum class State
    {
        /** No progress: the plain button. */
        none,
        /** A bar in the normal colour (green). */
        normal,
        /** The bar in the error colour (red), at the value it had. */
        error
    };

    virtual ~TaskbarButtonInterface() = default;

    virtual void showState(State state) = 0;
    /** The share done, 0 to 1, in the bar of the normal or error state. */
    virtual void showProgress(double share) = 0;
    /** Flashes the button until the window comes to the front, unless it is in front. */
    virtual void flashUnlessInFront() = 0;
};

} // namespace app
