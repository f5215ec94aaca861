#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace downloadertest
{

/** One ordered record of what the worker did to the link and posted to the controller,
    written from any thread, so tests can check how the two interleave and how far apart
    in time its steps are. */
class EventLog
{
public:
    void add(const juce::String& event);

    juce::StringArray events() const;
    int count(const juce::String& event) const;

    /** Position of the first event equal to event at or after start, or -1. */
    int indexOf(const juce::String& event, int start = 0) const;

    /** When the event at index was added, on juce::Time::getMillisecondCounterHiRes. */
    double timeMsOf(int index) const;

private:
    mutable std::mutex mutex;
    juce::StringArray items;
    std::vector<double> times;
};

} // namespace downloadertest
