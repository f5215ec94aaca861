#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the worker, on the message thread, to find and open the pedal's ports again. */
class OpenMidiDevice final : public BaseMessage
{
public:
    static constexpr int typeId = 22;

    explicit OpenMidiDevice(juce::uint16 midiId);

    bool operator==(const BaseMessage& other) const override;

    const juce::uint16 midiId;
};

} // namespace message
