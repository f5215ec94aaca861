/*
 * Builds a message without payload; disabling has its own type id, 7, instead of a flag.
 */
#include "message/UpdateButtonDisable.h"

namespace message
{

UpdateButtonDisable::UpdateButtonDisable()
    : BaseMessage(typeId)
{
}

} // namespace message
