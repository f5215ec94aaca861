#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the model for the next package of the image. */
class NextPackageRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 11;

    NextPackageRequest();
};

} // namespace message
