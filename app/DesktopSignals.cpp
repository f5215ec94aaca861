/*
 * Turns the controller's writing events into calls on the three seams, gated by two flags. A span
 * opens in writingBegan and closes in writingEnded or runEnded, whichever comes first; the other
 * then finds holding false and does nothing.
 */
#include "app/DesktopSignals.h"

namespace app
{

using State = TaskbarButtonInterface::State;

DesktopSignals::DesktopSignals(std::unique_ptr<EndSessionBlockInterface> endSessionBlockToUse,
                               std::unique_ptr<PowerRequestInterface> powerRequestToUse,
                               std::unique_ptr<TaskbarButtonInterface> taskbarButtonToUse)
    : endSessionBlock(std::move(endSessionBlockToUse))
    , powerRequest(std::move(powerRequestToUse))
    , taskbarButton(std::move(taskbarButtonToUse))
{
}

DesktopSignals::~DesktopSignals()
{
    // Runs while the seams still exist: members are destroyed only after this body.
    runEnded();
}

void DesktopSignals::writingBegan()
{
    if (holding)
        return;
    holding = true;
    // Whether either is refused changes nothing of the update: it is never asked again.
    endSessionBlock->hold(reason);
    powerRequest->keepAwake(reason);
    taskbarButton->showState(State::normal);
    taskbarButton->showProgress(0.0);
    showingProgress = true;
}

void DesktopSignals::writingProgressed(double share)
{
    // A share delivered after the verdict is dropped, so the error state keeps the bar where it
    // stopped.
    if (showingProgress)
        taskbarButton->showProgress(juce::jlimit(0.0, 1.0, share));
}

void DesktopSignals::writingEnded(bool confirmed)
{
    if (!holding)
        return;
    releaseHolds();
    taskbarButton->showState(confirmed ? State::none : State::error);
    showingProgress = false;
    taskbarButton->flashUnlessInFront();
}

void DesktopSignals::runEnded()
{
    // After a failed verdict this returns, which leaves the error state on the button.
    if (!holding)
        return;
    releaseHolds();
    taskbarButton->showState(State::none);
    showingProgress = false;
}

void DesktopSignals::releaseHolds()
{
    holding = false;
    powerRequest->allowSleep();
    endSessionBlock->release();
}

} // namespace app
