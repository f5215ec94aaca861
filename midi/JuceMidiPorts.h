#pragma once

#include "midi/AlsaInputThreadKeeper.h"
#include "midi/MidiPorts.h"
#include "midi/Timing.h"

#include <memory>

namespace midi
{

/** The computer's real MIDI ports: listed by the framework; on Windows opened as
    WinMmInputPorts and WinMmOutputPorts, whose every call into the driver is bounded
    (Timing::driverCallTimeoutMs) and which never open another port than the one asked for;
    elsewhere the framework's own. On Linux the framework's one input thread is kept running
    from the first input opened until these ports are deleted (AlsaInputThreadKeeper), so an
    input opened at once after another was closed is heard. */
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
    /** False when the framework's input thread cannot be kept: an input opened then might
        never be heard, so none is opened. */
    bool keepInputThread();

    [[maybe_unused]] const Timing timing;
#if JUCE_LINUX
    std::unique_ptr<AlsaInputThreadKeeper> inputThreadKeeper;
#endif
};

} // namespace midi
