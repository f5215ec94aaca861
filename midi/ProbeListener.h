#pragma once

#include "midi/MidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace midi
{

/** One input port listening, during a search, for the pedal's answer to a probe sent to some
    output. The link listens on every input at once while it probes the outputs one by one,
    so the input on which the answer arrives is the pedal's, whatever the two are named. */
class ProbeListener : public juce::MidiInputCallback
{
public:
    /** Opens and starts the input; nullptr when it cannot be opened. */
    static std::unique_ptr<ProbeListener> listen(MidiPorts& ports, const juce::MidiDeviceInfo& port,
                                                 juce::uint8 idHigh, juce::uint8 idLow);

    /** Forgets an answer heard so far: called before each probe, so an answer counts only for
        the output probed since. */
    void forget();
    bool heardAnswer() const;
    /** Waits until an answer has been heard since the last forget, at most timeoutMs;
        whether one was. Returns at once when one already was. */
    bool waitForAnswer(int timeoutMs) const;
    const juce::MidiDeviceInfo& getPort() const { return port; }

private:
    ProbeListener(const juce::MidiDeviceInfo& port, juce::uint8 idHigh, juce::uint8 idLow);
    void handleIncomingMidiMessage(juce::MidiInput* source,
                                   const juce::MidiMessage& message) override;

    const juce::MidiDeviceInfo port;
    const juce::uint8 idHigh, idLow;
    // The flag and its wake-up are set together on the input thread, so a waiter never wakes
    // to an answer that a forget has already cleared.
    mutable std::mutex answerLock;
    mutable std::condition_variable answerHeard;
    bool answered = false;
    // Declared last: deleted first, so no call reaches this listener while it is torn down.
    std::unique_ptr<MidiInputPort> input;
};

} // namespace midi
