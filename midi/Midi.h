#pragma once

#include "midi/MidiIf.h"
#include "midi/MidiPorts.h"
#include "midi/ProbeListener.h"
#include "midi/Timing.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

namespace midi
{

/** The link to the pedal: finds it by its answer to a probe, keeps the answering pair open,
    sends SysEx to it and sorts its replies into two flags, two events and a reply buffer.

    A search probes the pairs that names make likely first (pairsToProbe). When none of them
    answers, it probes every other output once, in order of likeness (outputsByLikeness),
    while every input listens, and pairs the output with the input the answer arrives on.
    Nothing but a probe is ever sent to an output that has not answered one.

    The link owns the port seam it is given. The pedal's replies arrive on the ports' input
    thread; open, close and sending must not run on two threads at once (the worker keeps
    them apart). */
class Midi : public juce::MidiInputCallback, public MidiIf
{
public:
    Midi(std::unique_ptr<MidiPorts> ports, bool longForm, Timing timing = {});
    ~Midi() override;

    bool open(juce::uint16 midiId) override;
    void close() override;
    void getDeviceName(juce::String& name) override;
    bool sendRequest(const juce::Array<juce::uint8>& request, juce::Array<juce::uint8>& reply,
                     int polls) override;
    bool sendSysEx(const juce::Array<juce::uint8>& bytes) override;
    bool lastSendTaken() override;
    bool pollEraseDone() override;
    bool waitBlockAck(int milliseconds) override;
    juce::uint8 getMidiIdHigh() override;
    juce::uint8 getMidiIdLow() override;

    /** What the reply buffer may hold. The pedal's number reply is 11 data bytes (header,
        command, five packed bytes) and a request is answered by the first reply, so this is
        plenty. Without a bound, a device or program that keeps sending our header would fill
        memory for as long as the link stays open, since only a request empties the buffer. */
    static constexpr int maxStoredReplyBytes = 1024;

private:
    void handleIncomingMidiMessage(juce::MidiInput* source,
                                   const juce::MidiMessage& message) override;

    bool probePair(const juce::String& inputIdentifier, const juce::String& outputIdentifier);
    /** The one wait for the pedal's answer to a probe, in both rounds of a search. */
    void waitForProbeAnswer() const;
    bool pairByProbe(const juce::Array<juce::MidiDeviceInfo>& inputs,
                     const juce::Array<juce::MidiDeviceInfo>& outputsToProbe);
    const ProbeListener*
    listenForAnswer(MidiOutputPort& probed,
                    const std::vector<std::unique_ptr<ProbeListener>>& listeners);
    bool keepPair(const juce::MidiDeviceInfo& pedalInput, const juce::MidiDeviceInfo& pedalOutput,
                  std::unique_ptr<MidiOutputPort> openOutput);
    juce::Array<juce::uint8> probe();
    bool isOpen() const;
    void storeReply(const juce::uint8* dataBytes, int size);

    // Declared first so that it outlives the ports opened through it.
    std::unique_ptr<MidiPorts> ports;

    // Read on the input thread while open() may change it.
    std::atomic<juce::uint16> midiId{0};
    std::atomic<bool> probeAnswered{false};
    std::atomic<bool> replyReceived{false};
    juce::CriticalSection replyLock;
    juce::Array<juce::uint8> replyBuffer;
    juce::String deviceName;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    bool sendTaken = false;
    juce::WaitableEvent eraseDoneEvent{false};
    juce::WaitableEvent blockAckEvent{false};
    const bool longForm;
    const Timing timing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Midi)
};

} // namespace midi
