#pragma once

#include "app/EndSessionBlockInterface.h"
#include "app/PowerRequestInterface.h"
#include "app/TaskbarButtonInterface.h"
#include "controller/WritingWatchInterface.h"

#include <memory>

namespace app
{

/** What the system is asked and shown while the pedal is being written, from the worker's
    first firmware message to the verdict (the controller's writing watch):

    1. writingBegan: the end of the session is held off and the system kept awake, both with
       `reason`; the taskbar button shows a bar in the normal state at 0.
    2. writingProgressed: the button's bar follows the window's (held at full).
    3. writingEnded: both holds are withdrawn; the button shows no progress after a confirmed
       update, the error state after a failed one, and flashes unless the window is in front.
    4. runEnded, from whoever ends the run (the application's shut-down, a rig's): whatever is
       still held is withdrawn and the bar taken off the button, for a run that ends without
       a verdict (a confirmed close, a stop at shut-down).

    Each hold is asked for once a span and withdrawn exactly once, whichever way the span
    ends; nothing is asked or shown outside it. What the system refuses is left at that: the
    update goes on the same. Message thread; owns its three seams. */
class DesktopSignals : public controller::WritingWatchInterface
{
public:
    static constexpr const char* reason =
        "The Pivlen pedal is being updated. It will not work until the update has finished.";

    DesktopSignals(std::unique_ptr<EndSessionBlockInterface> endSessionBlock,
                   std::unique_ptr<PowerRequestInterface> powerRequest,
                   std::unique_ptr<TaskbarButtonInterface> taskbarButton);
    ~DesktopSignals() override;

    void writingBegan() override;
    void writingProgressed(double share) override;
    void writingEnded(bool confirmed) override;
    void runEnded();

    bool isHolding() const noexcept { return holding; }

private:
    void releaseHolds();

    const std::unique_ptr<EndSessionBlockInterface> endSessionBlock;
    const std::unique_ptr<PowerRequestInterface> powerRequest;
    const std::unique_ptr<TaskbarButtonInterface> taskbarButton;
    bool holding = false;
    /** The button shows a bar in the normal state. */
    bool showingProgress = false;

    JUCE_DECLARE_NON_COPYABLE(DesktopSignals)
};

} // namespace app
