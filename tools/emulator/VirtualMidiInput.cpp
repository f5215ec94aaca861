/*
 * Runs one thread per opened input, which takes messages from the queue and passes them to the
 * callback. The started flag is read and written under deliveryLock, which is also held during the
 * callback, so stop() called from another thread waits for the callback to return.
 */
#include "tools/emulator/VirtualMidiInput.h"

#include "tools/emulator/VirtualMidiBus.h"

namespace emulator
{

VirtualMidiInput::VirtualMidiInput(std::shared_ptr<VirtualMidiBus> busToUse,
                                   juce::MidiDeviceInfo portInfo,
                                   juce::MidiInputCallback* callbackToUse)
    : bus(std::move(busToUse))
    , info(std::move(portInfo))
    , callback(callbackToUse)
    , deliveryThread([this] { deliverUntilClosed(); })
{
}

VirtualMidiInput::~VirtualMidiInput()
{
    // Detaching first stops new messages from the bus. The queue must be closed before the join,
    // because the thread leaves its loop only when pop() returns false.
    bus->detachInput(queue);
    stop();
    queue->close();
    deliveryThread.join();
}

void VirtualMidiInput::start()
{
    const std::lock_guard<std::recursive_mutex> delivery(deliveryLock);
    started = true;
    queue->setAccepting(true);
}

void VirtualMidiInput::stop()
{
    const std::lock_guard<std::recursive_mutex> delivery(deliveryLock);
    started = false;
    queue->setAccepting(false);
}

juce::String VirtualMidiInput::getName() const
{
    return info.name;
}

void VirtualMidiInput::deliverUntilClosed()
{
    juce::MidiMessage message;
    while (queue->pop(message))
    {
        {
            const std::lock_guard<std::recursive_mutex> delivery(deliveryLock);
            if (started && callback != nullptr)
                callback->handleIncomingMidiMessage(nullptr, message);
        }
        // Reported for dropped messages too, and only after the callback has returned, since
        // VirtualMidiBus::waitUntilDelivered waits on this queue.
        queue->doneDelivering();
    }
}

} // namespace emulator
