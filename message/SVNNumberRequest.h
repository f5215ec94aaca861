#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the model for the image's number, or the worker to read the pedal's again. */
class SVNNumberRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 17;

    SVNNumberRequest();
};

} // namespace message
