/*
 * Builds a message without payload, identified to the base by type id 17.
 */
#include "message/SVNNumberRequest.h"

namespace message
{

SVNNumberRequest::SVNNumberRequest()
    : BaseMessage(typeId)
{
}

} // namespace message
