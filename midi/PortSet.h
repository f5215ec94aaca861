#pragma once

#include <juce_core/juce_core.h>

namespace midi
{

/** Identifiers of ports, noted by one thread and asked about by another: the ports a
    driver keeps, for the rest of the run, or is stuck in a call on, until it returns. */
class PortSet
{
public:
    void add(const juce::String& identifier)
    {
        const juce::ScopedLock guard(lock);
        identifiers.addIfNotAlreadyThere(identifier);
    }

    void remove(const juce::String& identifier)
    {
        const juce::ScopedLock guard(lock);
        identifiers.removeString(identifier);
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
