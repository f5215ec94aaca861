#pragma once

#include "midi/MidiPorts.h"
#include "midi/Timing.h"

namespace midi
{

/** The computer's real MIDI ports: listed by the framework; on Windows opened as
    WinMmInputPorts and WinMmOutputPorts, whose every call into the driver is bounded
    (Timing::driverCallTimeoutMs) and which never open another port than the one asked for;
    elsewhere the framework's own. */
class JuceMidiPorts final : public MidiPorts
{
public:
    explicit JuceMidiPorts(Timing timing = {});

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<MidiInputPort> openInput(const juce::String& identifier,
                                             juce::MidiInputCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(const juce::String& identifier) override;
    /** Only WinMM's outputs can be left so. */
    bool wasLeftHeld(const juce::String& outputIdentifier) override;

private:
    [[maybe_unused]] const Timing timing;
};

} // namespace midi
