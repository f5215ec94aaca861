/*
 * Builds a message without payload; its type id is 0, so zero is a valid id here.
 */
#include "message/HelpRequest.h"

namespace message
{

HelpRequest::HelpRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
