/*
 * Builds a message without any payload; only the type id, 2, reaches the base.
 */
#include "message/CloseRequest.h"

namespace message
{

CloseRequest::CloseRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
