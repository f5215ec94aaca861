/*
 * Builds a message without payload, identified to the base by type id 4.
 */
#include "message/ProductInfoRequest.h"

namespace message
{

ProductInfoRequest::ProductInfoRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
