#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the model for the pedal's 16-bit id. */
class MidiIdRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 14;

    MidiIdRequest();
};

} // namespace message
