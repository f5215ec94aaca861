#pragma once

#include <juce_core/juce_core.h>

namespace midi
{

/** An opened MIDI input port. It delivers incoming messages to the callback it was opened
    with, on a thread of its own, between start() and stop(). After stop() returns no further
    call reaches the callback. Deleting the port stops it. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual juce::String getName() const = 0;
};

} // namespace midi
