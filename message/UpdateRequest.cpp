/*
 * Builds a message without payload, so its meaning depends on who receives it.
 */
#include "message/UpdateRequest.h"

namespace message
{

UpdateRequest::UpdateRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
