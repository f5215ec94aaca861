#pragma once

#include "tools/emulator/VirtualMidiPorts.h"
#include "tools/gadget-pedal/CardInterface.h"
#include "tools/gadget-pedal/GadgetInterface.h"
#include "tools/gadget-pedal/MidiByteParser.h"
#include "tools/gadget-pedal/PresenceFollower.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace gadget
{

/** Stands the emulated pedal behind a USB gadget: what the host sends to the gadget's raw
    MIDI device is read, cut into messages (MidiByteParser) and sent to the pedal's output
    port; what the pedal sends on its input port is written to the device. The gadget
    follows the pedal's presence (PresenceFollower): unbound while its ports are gone, bound
    again under the name they come back with, and the device reopened on the new card.

    Its thread looks at the ports' list every Options::checkMs (a few milliseconds: far below
    the pedal's restart, and the emulator announces no change of its ports) and reads the
    device in between; the pedal's messages are written on the ports' delivery thread. A send
    to the pedal returns once the pedal has handled it and its immediate answer is written,
    so a probe's answer is on its way to the host before the next message is read. Owns the
    ports it opens; the gadget and the card must outlive it. Destroying it stops the thread
    and closes the device and the ports; the gadget is left as it is. */
class GadgetBridge final : private juce::MidiInputCallback
{
public:
    struct Options
    {
        /** How often the pedal's ports are looked at; also the longest a stop waits. */
        int checkMs = 2;
        /** How long after a failed gadget write the steps are tried again. */
        int retryMs = 200;
        /** How long one of the pedal's messages may wait for room in the device. */
        int hostWriteTimeoutMs = 1000;
    };

    struct Stats
    {
        /** The device is open and read. */
        bool listening = false;
        bool bound = false;
        juce::String product;
        int binds = 0;
        int deviceOpens = 0;
        int gadgetErrors = 0;
        juce::String lastGadgetError;
        /** The host's messages handed to the pedal, and those its port refused (gone). */
        int messagesToPedal = 0;
        int refusedByPedal = 0;
        /** The pedal's messages written to the device, and those dropped (no device, or no
            room in time). */
        int messagesToHost = 0;
        int droppedToHost = 0;
        /** Bytes from the host that made no message. */
        int droppedBytes = 0;
        juce::int64 checks = 0;
    };

    GadgetBridge(emulator::VirtualMidiPorts ports, GadgetInterface& gadget, CardInterface& card,
                 Options options);
    ~GadgetBridge() override;

    Stats getStats() const;

private:
    using Clock = std::chrono::steady_clock;
    using Step = PresenceFollower::Step;

    void run();
    int check();
    bool carryOut(Step step);
    bool gadgetStep(const juce::Result& result);
    void openPorts();
    void closePorts();
    void openDevice();
    void closeDevice();
    void relayFromHost(Clock::time_point until);
    void readDevice();
    void sendToPedal(const MidiByteParser::Bytes& message);
    void handleIncomingMidiMessage(juce::MidiInput* source,
                                   const juce::MidiMessage& message) override;

    template <typename Change>
    void update(Change change)
    {
        const std::lock_guard<std::mutex> guard(statsLock);
        change(stats);
    }

    emulator::VirtualMidiPorts ports;
    GadgetInterface& gadget;
    CardInterface& card;
    const Options options;

    // The bridge's thread only.
    PresenceFollower follower;
    MidiByteParser parser;
    std::unique_ptr<midi::MidiInputPort> input;
    std::unique_ptr<midi::MidiOutputPort> output;

    // The device is opened and closed on the bridge's thread and written on the delivery
    // thread, both under this lock; the bridge's thread reads it without.
    std::mutex deviceLock;
    FileDescriptor device;

    mutable std::mutex statsLock;
    Stats stats;

    std::mutex stopLock;
    std::condition_variable stopped;
    std::atomic<bool> stopping{false};
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GadgetBridge)
};

} // namespace gadget
