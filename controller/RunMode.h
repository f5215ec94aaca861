#pragma once

namespace controller
{

/** How the program was started, fixed for the whole run. */
enum class RunMode
{
    /** The user presses the update button; the window stays open at the end. */
    interactive,
    /** "--autoupdate": the update starts once the pedal is found in boot mode, and the run
        ends by itself; without a pedal, or with one outside boot mode, it ends at once with
        -1. */
    automatic
};

} // namespace controller
