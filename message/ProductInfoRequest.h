#pragma once

#include "message/BaseMessage.h"

namespace message
{

/** Asks the model for the product sentence. */
class ProductInfoRequest final : public BaseMessage
{
public:
    static constexpr int typeId = 4;

    ProductInfoRequest();
};

} // namespace message
