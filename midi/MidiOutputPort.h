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

    /** Sends one complete message; returns once the platform has taken it or refused it.
        False when the message did not go out (the device is gone, the driver failed): the
        message is lost, and the caller decides whether that ends what it was doing. */
    virtual bool sendMessageNow(const juce::MidiMessage& message) = 0;
};

} // namespace midi
