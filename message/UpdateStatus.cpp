/*
 * Builds a message around a status number and compares two such messages by it.
 */
#include "message/UpdateStatus.h"

namespace message
{

// Takes a plain int and stores it unchecked, so values outside Code are carried too.
UpdateStatus::UpdateStatus(int status)
    : BaseMessage(typeId)
    , status(status)
{
}

bool UpdateStatus::operator==(const BaseMessage& other) const
{
    const auto* o = dynamic_cast<const UpdateStatus*>(&other);
    return o != nullptr && status == o->status;
}

} // namespace message
