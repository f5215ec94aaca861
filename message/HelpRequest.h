#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** The help button asks for the help text. */
class HelpRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 0;

    HelpRequest();
};

} // namespace message
