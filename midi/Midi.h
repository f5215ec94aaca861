#pragma once

#include "midi/MidiIf.h"
#include "midi/MidiPorts.h"
#include "midi/ProbeListener.h"
#include "midi/Timing.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace midi
{

/** The link to the pedal: finds it by its answer to a probe, keeps the answering pair open,
    sends SysEx to it and sorts its replies into two flags, two events and a reply buffer.

    A search (open) listens on every input and probes every output at once; each input an
    answer arrived on is then matched to its output by probing fewer and fewer outputs, the
    likeliest alone first (outputsToMatch), and an output is credited only when it alone was
    probed twice in a row and both answers came on that input, so a late answer to an earlier
    probe is never credited to the wrong output. A probe to all waits the whole probe pause,
    to hear every pedal; a probe to one output alone ends with its answer. The pedal is found
    only when exactly one output answers, and not on the ports of a device noted as another (a
    second pedal makes the search find none). Nothing but a probe is ever sent to an output
    that has not been credited with an answer.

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
    bool answersAloneOnOpenPair() override;
    void rememberOtherDevicesPorts() override;
    void getDeviceName(juce::String& name) override;
    bool sendRequest(const juce::Array<juce::uint8>& request, juce::Array<juce::uint8>& reply,
                     int polls, const ReplyTest& wanted = {}) override;
    bool sendSysEx(const juce::Array<juce::uint8>& bytes) override;
    bool lastSendTaken() override;
    bool pollEraseDone() override;
    bool waitBlockAck(int milliseconds) override;
    juce::uint8 getMidiIdHigh() override;
    juce::uint8 getMidiIdLow() override;

    /** Whether the pedal's own output, the one the link kept open, was left held by the
        driver when the link let go of it: then only plugging the pedal in again frees it.
        Another device's port the search probed, or one whose device vanished, never counts.
        The check may outlive the link. */
    std::function<bool()> pedalPortHeldCheck() const;

    /** What the reply buffer may hold. The pedal's number reply is 11 data bytes (header,
        command, five packed bytes) and a request is answered by the first reply, so this is
        plenty. Without a bound, a device or program that keeps sending our header would fill
        memory for as long as the link stays open, since only a request empties the buffer. */
    static constexpr int maxStoredReplyBytes = 1024;

private:
    void handleIncomingMidiMessage(juce::MidiInput* source,
                                   const juce::MidiMessage& message) override;

    /** An output opened for a search; port is null once it did not take a probe. */
    struct SearchedOutput
    {
        juce::MidiDeviceInfo info;
        std::unique_ptr<MidiOutputPort> port;
    };
    using Listeners = std::vector<std::unique_ptr<ProbeListener>>;

    bool isAnOtherDevicesPort(const juce::MidiDeviceInfo& port) const;
    Listeners listenOnEvery(const juce::Array<juce::MidiDeviceInfo>& inputs);
    /** The listed ports but the open pair's. */
    juce::Array<juce::MidiDeviceInfo>
    besidesOpenPair(const juce::Array<juce::MidiDeviceInfo>& listed,
                    const juce::MidiDeviceInfo& ofPair) const;
    std::vector<SearchedOutput> openEvery(const juce::Array<juce::MidiDeviceInfo>& outputs);
    /** Probes the given outputs together and waits one whole probe pause, so that every
        answer to it can be heard; false when none of them took the probe. */
    bool probeTogether(std::vector<SearchedOutput>& outputs, const std::vector<size_t>& which,
                       const Listeners& listeners);
    /** Probes one output and waits for the answer on the awaited input, at most one probe
        pause; whether it came. */
    bool probeAlone(std::vector<SearchedOutput>& outputs, size_t which, const Listeners& listeners,
                    const ProbeListener& awaited);
    /** Sends the probe to the given outputs, after every listener forgot what it heard;
        false when none of them took it. */
    bool sendProbe(std::vector<SearchedOutput>& outputs, const std::vector<size_t>& which,
                   const Listeners& listeners);
    /** The output whose probe is answered on this input, or none. */
    std::optional<size_t> outputAnsweringOn(const ProbeListener& listener,
                                            std::vector<SearchedOutput>& outputs,
                                            const juce::Array<juce::MidiDeviceInfo>& inputs,
                                            const Listeners& listeners);
    std::vector<size_t> candidatesFor(const juce::MidiDeviceInfo& input,
                                      const juce::Array<juce::MidiDeviceInfo>& inputs,
                                      const std::vector<SearchedOutput>& outputs) const;
    /** The whole probe pause, for a round that must hear every answer to its probe. */
    void waitForProbeAnswer() const;
    bool keepPair(const juce::MidiDeviceInfo& pedalInput, SearchedOutput pedalOutput);
    juce::Array<juce::uint8> probe();
    bool isOpen() const;
    void closeOutput();
    void storeReply(const juce::uint8* dataBytes, int size);
    /** The first stored reply that passes wanted (all of them when wanted is empty). */
    bool takeReply(juce::Array<juce::uint8>& reply, const ReplyTest& wanted);

    // Declared first so that it outlives the ports opened through it.
    std::unique_ptr<MidiPorts> ports;

    // Read on the input thread while open() may change it.
    std::atomic<juce::uint16> midiId{0};
    std::atomic<bool> replyReceived{false};
    std::atomic<bool> probeAnsweredOnPair{false};
    juce::CriticalSection replyLock;
    juce::Array<juce::uint8> replyBuffer;
    // The size of each whole reply in replyBuffer, in arrival order.
    std::vector<int> replySizes;
    juce::String deviceName;
    juce::MidiDeviceInfo openInputPort, openOutputPort;
    juce::StringArray otherDevicesPorts;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    // Shared with the checks handed out, which may be asked after the link is gone.
    const std::shared_ptr<std::atomic<bool>> pedalPortLeftHeld =
        std::make_shared<std::atomic<bool>>(false);
    bool sendTaken = false;
    juce::WaitableEvent eraseDoneEvent{false};
    juce::WaitableEvent blockAckEvent{false};
    const bool longForm;
    const Timing timing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Midi)
};

} // namespace midi
