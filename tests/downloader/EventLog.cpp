/*
 * Keeps events and the millisecond time of each in two parallel lists under one mutex, so position
 * i names the same event in both whichever thread added it.
 */
#include "EventLog.h"

namespace downloadertest
{

void EventLog::add(const juce::String& event)
{
    // One lock covers both appends; otherwise two threads could interleave and pair an event with
    // another's time.
    const std::lock_guard<std::mutex> lock(mutex);
    items.add(event);
    times.push_back(juce::Time::getMillisecondCounterHiRes());
}

juce::StringArray EventLog::events() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return items;
}

int EventLog::count(const juce::String& event) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const auto& item : items)
        n += item == event ? 1 : 0;
    return n;
}

int EventLog::indexOf(const juce::String& event, int start) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (int i = juce::jmax(0, start); i < items.size(); ++i)
        if (items[i] == event)
            return i;
    return -1;
}

double EventLog::timeMsOf(int index) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    jassert(index >= 0 && index < (int)times.size());
    return times[(size_t)index];
}

} // namespace downloadertest
