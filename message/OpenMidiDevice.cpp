/*
 * Builds a message around a 16-bit id and compares two such messages by that id.
 */
#include "message/OpenMidiDevice.h"

namespace message
{

OpenMidiDevice::OpenMidiDevice(juce::uint16 midiId)
    : BaseMessage(typeId)
    , midiId(midiId)
{
}

bool OpenMidiDevice::operator==(const BaseMessage& other) const
{
    // The message type is part of equality: a MidiIdResponse with an equal id gives null here.
    const auto* o = dynamic_cast<const OpenMidiDevice*>(&other);
    return o != nullptr && midiId == o->midiId;
}

} // namespace message
