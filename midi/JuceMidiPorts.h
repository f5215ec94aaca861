#pragma once

#include "midi/MidiPorts.h"
#include "midi/Timing.h"

namespace midi
{

/** The computer's real MIDI ports through the framework's MIDI classes; on Windows the
    outputs are WinMmOutputPorts, which wait for the driver only as long as timing allows and
    never open another port than the one asked for. */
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
