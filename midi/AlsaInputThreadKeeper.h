#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace midi
{

/** Keeps the framework's one ALSA input thread running for as long as it lives.

    On Linux the framework serves every MIDI input of the process from one thread, and counts
    the inputs that are started. When that count falls to zero the thread is told to end; it
    does so after its poll, up to 100 ms later. A start that raises the count again before then
    asks the framework to start the thread, which does nothing while the old one still exists,
    and no thread reads the inputs any more: every reply stays queued in the kernel. A search
    that closes its listeners and then opens the pedal's input falls into that gap; with a
    real USB pedal the transfer went through and no read-back after the restart was heard.

    The keeper holds one input of its own, started, for its whole life, so the count never
    falls to zero and the thread is started once and never told to end, whatever order other
    inputs are opened, started, stopped and closed in. Its input is a port of this program
    (the framework has no other way to make one), so other programs list it as a destination;
    it ignores everything sent to it, and MidiPorts leaves it out of the outputs it lists.

    Make it only once the ALSA sequencer is known to work (an input of a device opened):
    without one the framework asserts. Made and deleted on the thread that opens ports. */
class AlsaInputThreadKeeper final : private juce::MidiInputCallback
{
public:
    /** nullptr when the sequencer gave no port for it. */
    static std::unique_ptr<AlsaInputThreadKeeper> create();
    ~AlsaInputThreadKeeper() override;

    /** The keeper's own port, to be left out of the ports listed. */
    juce::String getIdentifier() const;

private:
    AlsaInputThreadKeeper() = default;

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&) override {}

    std::unique_ptr<juce::MidiInput> input;
};

} // namespace midi

#endif
