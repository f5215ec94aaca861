/*
 * Builds a message around a 16-bit id and compares two such messages by that id.
 */
#include "message/MidiIdResponse.h"

namespace message
{

MidiIdResponse::MidiIdResponse(juce::uint16 midiId)
    : BaseMessage(typeId)
    , midiId(midiId)
{
}

bool MidiIdResponse::operator==(const BaseMessage& other) const
{
    // An OpenMidiDevice holding the same id casts to null here, so the two are unequal.
    const auto* o = dynamic_cast<const MidiIdResponse*>(&other);
    return o != nullptr && midiId == o->midiId;
}

} // namespace message
