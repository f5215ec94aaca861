#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Carries the pedal's 16-bit id, read from the image. */
class MidiIdResponse final : public BaseMessage
{
public:
    static constexpr int typeId = 15;

    explicit MidiIdResponse(juce::uint16 midiId);

    bool operator==(const BaseMessage& other) const override;

    const juce::uint16 midiId;
};

} // namespace message
