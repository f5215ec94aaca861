#pragma once

#include "midi/MidiInputPort.h"
#include "midi/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace midi
{

/** The computer's MIDI ports as the link sees them: the only way it reaches a port.
    The application uses JuceMidiPorts; tests and the emulated edition use in-memory ports. */
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    /** The ports present now (name and identifier), in the platform's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputs() = 0;

    /** Opens a port by identifier; nullptr when it is gone or cannot be opened. The input is
        opened stopped. */
    virtual std::unique_ptr<MidiInputPort> openInput(const juce::String& identifier,
                                                     juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput(const juce::String& identifier) = 0;

    /** Whether the output with this identifier, opened and let go of by this process, could
        not be closed: the driver keeps it until its device is plugged in again. */
    virtual bool wasLeftHeld(const juce::String& outputIdentifier)
    {
        juce::ignoreUnused(outputIdentifier);
        return false;
    }
};

} // namespace midi
