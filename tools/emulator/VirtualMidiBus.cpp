/*
 * Keeps the list of in-memory ports and carries messages both ways between the device side and the
 * application. Messages for the application go into the queues attached to an input port, and each
 * queue is emptied elsewhere; messages from the application run the output port's receiver
 * directly on the sending thread. One mutex guards the port list, and a separate gate per output
 * guards its receiver. The bus mutex is released before a gate is locked, so a receiver may call
 * back into the bus without a deadlock.
 */
#include "tools/emulator/VirtualMidiBus.h"

#include <algorithm>
#include <chrono>

namespace emulator
{

juce::String VirtualMidiBus::addInput(const juce::String& name, bool failsToOpen)
{
    Port port;
    port.info.name = name;
    port.isInput = true;
    port.failsToOpen = failsToOpen;
    return addPort(std::move(port), "virtual-in-");
}

juce::String VirtualMidiBus::addOutput(const juce::String& name, Receiver receiver,
                                       bool failsToOpen)
{
    Port port;
    port.info.name = name;
    port.failsToOpen = failsToOpen;
    port.gate = std::make_shared<OutputGate>();
    port.gate->receiver = std::move(receiver);
    return addPort(std::move(port), "virtual-out-");
}

juce::String VirtualMidiBus::addPort(Port port, const char* prefix)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Inputs and outputs draw from one counter that never goes back, so an input followed by an
    // output gives virtual-in-1 and virtual-out-2.
    port.info.identifier = prefix + juce::String(nextIdentifier++);
    ports.push_back(std::move(port));
    return ports.back().info.identifier;
}

void VirtualMidiBus::removePort(const juce::String& identifier)
{
    // The shared pointer keeps the gate alive after its port is erased, for this method and for a
    // sender that has already looked it up. It stays null for an input port.
    std::shared_ptr<OutputGate> gate;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found =
            std::find_if(ports.begin(), ports.end(),
                         [&](const Port& p) { return p.info.identifier == identifier; });
        if (found == ports.end())
            return;
        gate = found->gate;
        ports.erase(found);
    }
    if (gate != nullptr)
    {
        // Waits for a receiver call in progress; later sends find the port gone.
        const std::lock_guard<std::mutex> guard(gate->lock);
        gate->receiver = nullptr;
        // The flag tells a removed port from one that was added without a receiver: sendToOutput
        // returns false for the first and true for the second.
        gate->removed = true;
    }
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBus::listInputs() const
{
    return list(true);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBus::listOutputs() const
{
    return list(false);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBus::list(bool inputs) const
{
    const std::lock_guard<std::mutex> guard(lock);
    juce::Array<juce::MidiDeviceInfo> result;
    for (const auto& port : ports)
        if (port.isInput == inputs)
            result.add(port.info);
    return result;
}

bool VirtualMidiBus::sendToInput(const juce::String& identifier, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard(lock);
    auto* port = find(identifier);
    if (port == nullptr || !port->isInput)
        return false;
    // Pushing under the bus lock gives every opened queue the same message order, and means that
    // nothing is pushed once removePort has returned.
    for (auto& queue : port->opened)
        queue->push(message);
    return true;
}

bool VirtualMidiBus::waitUntilDelivered(const juce::String& identifier, int timeoutMs)
{
    // The queues are copied so that the wait runs without the bus lock; callbacks that use the bus
    // meanwhile would otherwise block until the timeout. An unknown port leaves the list empty,
    // which counts as delivered.
    std::vector<std::shared_ptr<InputQueue>> queues;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (auto* port = find(identifier))
            queues = port->opened;
    }

    // All queues share one deadline: with 100 ms allowed and 70 ms spent on the first queue, the
    // second gets about 30 ms. Once the time is used up, the remaining queues are still checked,
    // with a wait of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto& queue : queues)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!queue->waitUntilIdle(std::max(0, (int)left.count())))
            return false;
    }
    return true;
}

bool VirtualMidiBus::sendToOutput(const juce::String& identifier, const juce::MidiMessage& message)
{
    std::shared_ptr<OutputGate> gate;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto* port = find(identifier);
        if (port == nullptr || port->isInput)
            return false;
        gate = port->gate;
    }
    const std::lock_guard<std::mutex> guard(gate->lock);
    // The port may have been removed since it was looked up.
    if (gate->removed)
        return false;
    if (gate->receiver)
        gate->receiver(message);
    return true;
}

bool VirtualMidiBus::attachInput(const juce::String& identifier, std::shared_ptr<InputQueue> queue)
{
    const std::lock_guard<std::mutex> guard(lock);
    auto* port = find(identifier);
    if (port == nullptr || !port->isInput || port->failsToOpen)
        return false;
    port->opened.push_back(std::move(queue));
    return true;
}

void VirtualMidiBus::detachInput(const std::shared_ptr<InputQueue>& queue)
{
    // The caller need not know the port. A queue that was never attached, or whose port is already
    // gone, matches nothing.
    const std::lock_guard<std::mutex> guard(lock);
    for (auto& port : ports)
        port.opened.erase(std::remove(port.opened.begin(), port.opened.end(), queue),
                          port.opened.end());
}

bool VirtualMidiBus::canOpenOutput(const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto* port = find(identifier);
    return port != nullptr && !port->isInput && !port->failsToOpen;
}

VirtualMidiBus::Port* VirtualMidiBus::find(const juce::String& identifier)
{
    for (auto& port : ports)
        if (port.info.identifier == identifier)
            return &port;
    return nullptr;
}

const VirtualMidiBus::Port* VirtualMidiBus::find(const juce::String& identifier) const
{
    for (const auto& port : ports)
        if (port.info.identifier == identifier)
            return &port;
    return nullptr;
}

} // namespace emulator
