#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Disables the panel's update button. */
class UpdateButtonDisable final : public BaseMessage
{
public:
    static constexpr int typeId = 7;

    UpdateButtonDisable();
};

} // namespace message
