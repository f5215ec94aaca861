/*
 * Builds a message around a port name and compares two such messages by that name.
 */
#include "message/DeviceFound.h"

namespace message
{

DeviceFound::DeviceFound(const juce::String& portName)
    : BaseMessage(typeId)
    , portName(portName)
{
}

bool DeviceFound::operator==(const BaseMessage& other) const
{
    // The pointer cast gives null for any other message type, so a mismatch compares unequal
    // instead of throwing.
    const auto* o = dynamic_cast<const DeviceFound*>(&other);
    return o != nullptr && portName == o->portName;
}

} // namespace message
