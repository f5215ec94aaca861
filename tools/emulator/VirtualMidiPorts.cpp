/*
 * Gives the application and the device side one interface to a shared VirtualMidiBus. Almost
 * everything is passed straight on; the work done here is opening ports, where the returned
 * objects receive their own shared pointer to the bus and so keep it alive independently of this
 * handle.
 */
#include "tools/emulator/VirtualMidiPorts.h"

#include "tools/emulator/VirtualMidiInput.h"
#include "tools/emulator/VirtualMidiOutput.h"

namespace emulator
{

VirtualMidiPorts::VirtualMidiPorts()
    : bus(std::make_shared<VirtualMidiBus>())
{
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPorts::getInputs()
{
    return bus->listInputs();
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPorts::getOutputs()
{
    return bus->listOutputs();
}

std::unique_ptr<midi::MidiInputPort> VirtualMidiPorts::openInput(const juce::String& identifier,
                                                                 juce::MidiInputCallback* callback)
{
    // The loop runs over a copy of the list, so the port may vanish before attachInput. That call
    // then returns false, as it does for a port set to fail, and the new input is destroyed, which
    // ends its thread. The search finds no second match and the result is null.
    for (const auto& info : bus->listInputs())
    {
        if (info.identifier != identifier)
            continue;
        auto input = std::make_unique<VirtualMidiInput>(bus, info, callback);
        if (bus->attachInput(identifier, input->getQueue()))
            return input;
    }
    return nullptr;
}

std::unique_ptr<midi::MidiOutputPort> VirtualMidiPorts::openOutput(const juce::String& identifier)
{
    // Unlike an input, an opened output is not registered with the bus, so a check is enough here;
    // a later removal shows up when sending.
    if (!bus->canOpenOutput(identifier))
        return nullptr;
    return std::make_unique<VirtualMidiOutput>(bus, identifier);
}

juce::String VirtualMidiPorts::addInput(const juce::String& name, bool failsToOpen)
{
    return bus->addInput(name, failsToOpen);
}

juce::String VirtualMidiPorts::addOutput(const juce::String& name,
                                         VirtualMidiBus::Receiver receiver, bool failsToOpen)
{
    return bus->addOutput(name, std::move(receiver), failsToOpen);
}

void VirtualMidiPorts::removePort(const juce::String& identifier)
{
    bus->removePort(identifier);
}

bool VirtualMidiPorts::sendToInput(const juce::String& identifier, const juce::MidiMessage& message)
{
    return bus->sendToInput(identifier, message);
}

bool VirtualMidiPorts::waitUntilDelivered(const juce::String& identifier, int timeoutMs)
{
    return bus->waitUntilDelivered(identifier, timeoutMs);
}

} // namespace emulator
