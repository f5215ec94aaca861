#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Starts an update (to the controller), collecting (to the worker) or a rewind (to the model). */
class UpdateRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 3;

    UpdateRequest();
};

} // namespace message
