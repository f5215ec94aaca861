/*
 * Waits by running the dispatch loop in 2 ms slices on the calling thread, testing the condition
 * between slices.
 */
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace testsupport
{

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    auto* mm = juce::MessageManager::getInstance();
    while (!condition())
    {
        // Tests once more, since the condition may have come true after the loop's own check.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();
        mm->runDispatchLoopUntil(2);
    }
    return true;
}

void pumpPending(int quietMs)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(quietMs);
}

} // namespace testsupport
