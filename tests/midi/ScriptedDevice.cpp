/*
 * Plays the far end of a MIDI link. What the application sends arrives in the output port's
 * callback, is recorded and passed to the script, and the answers leave through the input port.
 * One mutex guards both script and record.
 */
#include "ScriptedDevice.h"

namespace testsupport
{

namespace
{
constexpr int deliveryTimeoutMs = 10000;
}

ScriptedDevice::ScriptedDevice(emulator::VirtualMidiPorts portsToUse, const juce::String& inputName,
                               const juce::String& outputName, Script scriptToUse)
    : ports(std::move(portsToUse))
    , script(std::move(scriptToUse))
{
    inputId = ports.addInput(inputName);
    // The input is added first because this callback answers through inputId.
    outputId = ports.addOutput(outputName, [this](const juce::MidiMessage& m) { receive(m); });
}

ScriptedDevice::~ScriptedDevice()
{
    ports.removePort(outputId);
    ports.removePort(inputId);
}

void ScriptedDevice::send(const Bytes& message)
{
    ports.sendToInput(inputId, juce::MidiMessage(message.getRawDataPointer(), message.size()));
    ports.waitUntilDelivered(inputId, deliveryTimeoutMs);
}

std::vector<ScriptedDevice::Bytes> ScriptedDevice::getReceived() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return received;
}

void ScriptedDevice::setScript(Script newScript)
{
    const std::lock_guard<std::mutex> guard(lock);
    script = std::move(newScript);
}

void ScriptedDevice::receive(const juce::MidiMessage& message)
{
    Bytes bytes;
    bytes.addArray(message.getRawData(), message.getRawDataSize());

    // Filled under the lock but sent after its release: an answer can make the application send
    // again and re-enter here, and one thread must not lock a std::mutex twice.
    std::vector<Bytes> answers;
    {
        const std::lock_guard<std::mutex> guard(lock);
        received.push_back(bytes);
        if (script)
            answers = script(bytes);
    }
    for (const auto& answer : answers)
        send(answer);
}

} // namespace testsupport
