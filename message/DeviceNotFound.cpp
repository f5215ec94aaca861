/*
 * Builds a message without payload, identified to the base by type id 19.
 */
#include "message/DeviceNotFound.h"

namespace message
{

DeviceNotFound::DeviceNotFound()
    : BaseMessage(typeId)
{
}

} // namespace message
