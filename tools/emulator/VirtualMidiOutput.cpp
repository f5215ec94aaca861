/*
 * Forwards each message to the bus by port identifier, looked up anew on every send, so a port
 * removed after opening makes the send return false.
 */
#include "tools/emulator/VirtualMidiOutput.h"

#include "tools/emulator/VirtualMidiBus.h"

namespace emulator
{

VirtualMidiOutput::VirtualMidiOutput(std::shared_ptr<VirtualMidiBus> busToUse,
                                     juce::String portIdentifier)
    : bus(std::move(busToUse))
    , identifier(std::move(portIdentifier))
{
}

bool VirtualMidiOutput::sendMessageNow(const juce::MidiMessage& message)
{
    return bus->sendToOutput(identifier, message);
}

} // namespace emulator
