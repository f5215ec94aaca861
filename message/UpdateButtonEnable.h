#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Enables the panel's update button. */
class UpdateButtonEnable final : public BaseMessage
{
public:
    static constexpr int typeId = 6;

    UpdateButtonEnable();
};

} // namespace message
