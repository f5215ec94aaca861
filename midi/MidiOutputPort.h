#pragma once

namespace juce
{
class MidiMessage;
}

namespace midi
{

/** An opened MIDI output port. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends one complete message; returns when the platform has taken it. */
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;
};

} // namespace midi
