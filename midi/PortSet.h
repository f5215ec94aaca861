#pragma once

#include <juce_core/juce_core.h>

namespace midi
{

/** Identifiers of ports, noted by one thread and asked about by another: the ports a
    driver keeps or got stuck on, for the rest of the run. */
class PortSet
{
public:
    void add(const juce::String& identifier)
    {
        const juce::ScopedLock guard(lock);
        identifiers.addIfNotAlreadyThere(identifier);
    }

    bool contains(const juce::String& identifier) const
    {
        const juce::ScopedLock guard(lock);
        return identifiers.contains(identifier);
    }

private:
    juce::CriticalSection lock;
    juce::StringArray identifiers;
};

} // namespace midi
