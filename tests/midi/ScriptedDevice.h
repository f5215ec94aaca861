#pragma once

#include "tools/emulator/VirtualMidiPorts.h"

#include <functional>
#include <mutex>
#include <vector>

namespace testsupport
{

/** A port pair on in-memory ports that answers every message it receives with the messages
    its script returns. Answers are delivered to the application before the application's
    send returns, so link tests need no waiting. */
class ScriptedDevice
{
public:
    using Bytes = juce::Array<juce::uint8>;
    using Script = std::function<std::vector<Bytes>(const Bytes& received)>;

    ScriptedDevice(emulator::VirtualMidiPorts ports, const juce::String& inputName,
                   const juce::String& outputName, Script script = {});
    ~ScriptedDevice();

    /** Sends a message to the application and waits until it has been delivered. */
    void send(const Bytes& message);
    std::vector<Bytes> getReceived() const;
    void setScript(Script script);

private:
    void receive(const juce::MidiMessage& message);

    emulator::VirtualMidiPorts ports;
    juce::String inputId, outputId;
    mutable std::mutex lock;
    Script script;
    std::vector<Bytes> received;
};

} // namespace testsupport
