#pragma once

#include "tools/emulator/InputQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace emulator
{

/** The state shared by every handle of one set of in-memory ports and by the ports opened
    through them: which ports are present, and who listens to them.

    Every port that appears gets a new identifier, so a port opened before it vanished stays
    dead when a port of the same name comes back, as with a real USB device. */
class VirtualMidiBus
{
public:
    /** Takes what the application sends to an output port, on the sending thread, one message
        at a time. It may use the bus, but must not remove its own port. */
    using Receiver = std::function<void(const juce::MidiMessage&)>;

    juce::String addInput(const juce::String& name, bool failsToOpen);
    juce::String addOutput(const juce::String& name, Receiver receiver, bool failsToOpen);

    /** After this returns the port is no longer listed, its receiver is not running and will
        not be called again, and opened inputs get nothing more from it. */
    void removePort(const juce::String& identifier);

    juce::Array<juce::MidiDeviceInfo> listInputs() const;
    juce::Array<juce::MidiDeviceInfo> listOutputs() const;

    /** Queues a message for every opened, started input of a present port; false when the
        port is gone. */
    bool sendToInput(const juce::String& identifier, const juce::MidiMessage& message);

    /** Waits until every opened input of the port has delivered what was queued for it. */
    bool waitUntilDelivered(const juce::String& identifier, int timeoutMs);

    /** Hands a message to the receiver of a present output port (a port without a receiver
        takes it and does nothing); false, and dropped, when the port is gone. */
    bool sendToOutput(const juce::String& identifier, const juce::MidiMessage& message);

    /** Registers an opened input's queue; false when the port is gone or refuses to open. */
    bool attachInput(const juce::String& identifier, std::shared_ptr<InputQueue> queue);
    void detachInput(const std::shared_ptr<InputQueue>& queue);
    bool canOpenOutput(const juce::String& identifier) const;

private:
    // Serialises the calls of one output's receiver with its removal.
    struct OutputGate
    {
        std::mutex lock;
        Receiver receiver;
        bool removed = false;
    };

    struct Port
    {
        juce::MidiDeviceInfo info;
        bool isInput = false;
        bool failsToOpen = false;
        std::shared_ptr<OutputGate> gate;
        std::vector<std::shared_ptr<InputQueue>> opened;
    };

    juce::String addPort(Port port, const char* prefix);
    Port* find(const juce::String& identifier);
    const Port* find(const juce::String& identifier) const;
    juce::Array<juce::MidiDeviceInfo> list(bool inputs) const;

    mutable std::mutex lock;
    std::vector<Port> ports;
    int nextIdentifier = 1;
};

} // namespace emulator
