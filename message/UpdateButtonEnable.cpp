/*
 * Builds a message without payload; enabling has its own type id, 6, instead of a flag.
 */
#include "message/UpdateButtonEnable.h"

namespace message
{

UpdateButtonEnable::UpdateButtonEnable()
    : BaseMessage(typeId)
{
}

} // namespace message
