#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** The pedal did not answer on any port pair. */
class DeviceNotFound final : public BaseMessage
{
public:
    static constexpr int typeId = 19;

    DeviceNotFound();
};

} // namespace message
