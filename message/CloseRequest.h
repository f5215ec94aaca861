#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the controller to end the application. */
class CloseRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 2;

    CloseRequest();
};

} // namespace message
