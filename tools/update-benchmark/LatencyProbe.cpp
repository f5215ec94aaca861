#include "LatencyProbe.h"

#include <juce_events/juce_events.h>

namespace benchmark
{

LatencyProbe::LatencyProbe(int intervalMsToUse)
    : interval(intervalMsToUse)
    , poster([this] { postProbes(); })
{
}

LatencyProbe::~LatencyProbe()
{
    stopping = true;
    poster.join();
}

double LatencyProbe::worstLatencyMs() const
{
    return shared->worstMs;
}

void LatencyProbe::postProbes()
{
    while (!stopping)
    {
        const double postedAt = juce::Time::getMillisecondCounterHiRes();
        // The message keeps its own reference to what it writes, so one still queued when
        // the probe is gone does no harm.
        juce::MessageManager::callAsync(
            [state = shared, postedAt]
            {
                const double latency = juce::Time::getMillisecondCounterHiRes() - postedAt;
                double worst = state->worstMs;
                while (latency > worst && !state->worstMs.compare_exchange_weak(worst, latency))
                {
                }
            });
        juce::Thread::sleep(interval);
    }
}

} // namespace benchmark
